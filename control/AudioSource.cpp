/*
 * Guards the observer list with one mutex, held throughout a notification; an observer must
 * therefore not attach or detach from inside its own callback.
 */
#include "control/AudioSource.h"

void AudioSource::AddObserver(Observer* observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    Observable::AddObserver(observer);
}

void AudioSource::RemoveObserver(Observer* observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    Observable::RemoveObserver(observer);
}

void AudioSource::NotifyBuffer(AudioBuffer& buffer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    SetChanged();
    NotifyObservers(&buffer);
}
