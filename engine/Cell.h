// A cell: the visual it shows, the effect laid on it and its parameters, and
// its XML element "CELL" in project and bank files. The visual belongs to the
// visual library and the effect to the effect library; a cell only points at
// them, and a copy shares both pointers.
//
// A cell whose stored visual was not found keeps the stored source (its path
// and interlacing mark) and writes it back when saved, so that a project
// whose media are missing loses nothing by being saved again.
//
// Contract: no lock. The user-interface thread, or the project-loading thread
// while the engine is stopped.
#pragma once

#include "engine/CellParams.h"

#include <cstdint>
#include <string>

class Effect;
class Path;
class VisualSource;
class XmlElement;
class XmlNode;

namespace Pavo {

class Cell {
public:
    Cell() = default;
    Cell(const Cell&) = default;
    Cell& operator=(const Cell&) = default;
    virtual ~Cell() = default;

    VisualSource* GetVisual() const { return m_visual; }
    // Setting or clearing the visual forgets a stored source that was not found.
    void SetVisual(VisualSource* visual);
    void ClearVisual();

    Effect* GetEffect() const { return m_effect; }
    // Also sets both effect parameters to the effect's defaults.
    void SetEffect(Effect* effect);
    // Keeps the effect parameters.
    void ClearEffect();
    // A number given anew each time the effect is set, cleared or read from
    // a file, never the same for two settings, and kept by a copy; 0 before
    // the first. The live output remembers an effect it switched off by it,
    // so the cell plays without that effect until it is given one again.
    std::uint64_t GetEffectStamp() const { return m_effectStamp; }

    CellParams& GetParams() { return m_params; }
    const CellParams& GetParams() const { return m_params; }
    void SetParams(const CellParams& params) { m_params = params; }

    // No visual, no effect, default parameters.
    void Reset();

    // Appends a "CELL" element to the parent.
    void Save(XmlNode* parent) const;
    // Reads a cell element; what it does not mention keeps its value. base is
    // the path recorded in the file's root: a visual whose stored path fails
    // is looked for by its path relative to base's folder, beside the file
    // being read.
    void Load(const Path& base, const XmlElement* element);

    // The stored path of a visual that was not found, or "".
    const std::wstring& GetMissingSourcePath() const { return m_missingPath; }
    // The name of a stored effect that the effect library does not hold, or
    // "": the last one read, until an effect is set or the cell is reset.
    const std::wstring& GetMissingEffectName() const { return m_missingEffect; }

private:
    void ForgetMissingSource();
    void LoadSource(const Path& base, const XmlElement* source);
    void LoadParams(const XmlElement* params);
    void StampEffect();

    VisualSource* m_visual = nullptr;
    Effect* m_effect = nullptr;
    std::uint64_t m_effectStamp = 0;
    CellParams m_params;
    std::wstring m_missingPath;
    std::wstring m_missingEffect;
    bool m_missingInterlaced = false;
};

} // namespace Pavo
