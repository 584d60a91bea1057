// The visual source service: the container of the loaders (which it owns)
// and the table of sizers that players consult when they size their frames
// (by visual kind, 4 for generated visuals) and their thumbnails.
//
// Created on first use and deleted by the singleton registry at exit. The
// sizers are set at start-up and read by any thread; every entry is atomic.
// The sizers are not owned.
#pragma once

#include "core/Device.h"
#include "core/Singleton.h"

#include <atomic>
#include <cstdint>

class VisualSizer;

class VisualSourceService : public DeviceContainer, public T_Singleton<VisualSourceService> {
public:
    static constexpr std::int32_t kSizerCount = 5;

    // Each forwards to every loader in registration order; Init and IsReady
    // answer true whatever the loaders answer.
    bool Init(int argument) override;
    void Exit() override;
    bool IsReady() override;
    void Refresh() override;

    // Kinds 0 to 4; any other kind stores nothing and gives null.
    void SetSizer(std::int32_t kind, VisualSizer* sizer);
    VisualSizer* GetSizer(std::int32_t kind) const;
    void SetSnapshotSizer(VisualSizer* sizer) { m_snapshotSizer.store(sizer); }
    VisualSizer* GetSnapshotSizer() const { return m_snapshotSizer.load(); }

private:
    friend class T_Singleton<VisualSourceService>;
    VisualSourceService();

    std::atomic<VisualSizer*> m_sizers[kSizerCount] = {};
    std::atomic<VisualSizer*> m_snapshotSizer{nullptr};
};
