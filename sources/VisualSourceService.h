// The visual source service: the container of the loaders (which it owns,
// in registration order), which turn paths into open sources, and the table
// of sizers that players consult when they size their frames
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

class Path;
class VisualHandler;
class VisualSizer;
class VisualSource;

class VisualSourceService : public DeviceContainer, public T_Singleton<VisualSourceService> {
public:
    static constexpr std::int32_t kSizerCount = 5;

    // Registers the loaders built into the program and gives every 'FFMG'
    // loader the MPEG-family option. The start-up sequence calls it once,
    // then constructs the folder loader.
    void InstallHandlers(bool option);

    // An open source for the path from the first loader, in registration
    // order, that accepts its media kind and whose source opens; null when
    // none does (nothing is logged: each player logs its own failure). A
    // source that fails to open is deleted and the next loader tried, except
    // a camera, which stays with its enumerator. With applySizers false the
    // source opens at its natural size (see VisualSource::GetOutputSizer).
    // The caller owns what it gets, cameras excepted.
    VisualSource* CreateSource(Path& path, bool applySizers = true);
    // The first registered loader with that id, or null.
    VisualHandler* FindHandler(FourCC id);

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
    static void RegisterLoaders();

    std::atomic<VisualSizer*> m_sizers[kSizerCount] = {};
    std::atomic<VisualSizer*> m_snapshotSizer{nullptr};
};
