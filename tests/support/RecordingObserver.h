// An observer of channels that records every notification it is given.
#pragma once

#include "control/Channel.h"

#include <vector>

// Records every notification: the subject and the value it held.
class RecordingObserver : public Observer {
public:
    void Update(Observable* source, ObservableData*) override
    {
        subjects.push_back(source);
        values.push_back(static_cast<Channel*>(source)->GetValue());
    }
    int Count() const { return static_cast<int>(values.size()); }

    std::vector<Observable*> subjects;
    std::vector<float> values;
};
