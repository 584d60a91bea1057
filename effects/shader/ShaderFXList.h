// The process-wide list of shader effects read from "fx:", with the names of
// their categories in order of first appearance, and the effect file being
// read, against whose folder pictures resolve.
//
// Contract: filled once at start-up on the user-interface thread, read
// afterwards. The list never deletes a listed effect: whoever takes the
// effects (the effect library) owns them, and handing them to the library
// (AddShaderFXEffectsToLibrary) leaves the list without effects.
#pragma once

#include <string>

class ShaderFXEffect;

class ShaderFXList {
public:
    static constexpr int kMaxEffects = 1024;

    // Forgets what was listed, then reads every "*.xml" file of "fx:" (in
    // the resource archive when it holds the folder, else on disk) in the
    // listing's order and lists each valid effect whose id is new; the log
    // gets a report of the folder and of every file. Returns 0.
    static int Load();
    // Forgets every listed effect and category; deletes nothing.
    static void Clear();
    // Lists the effect and its category when the category is new. -1 for a
    // null effect, and for a full list, which deletes the effect it refuses
    // and says so in the log.
    static int Add(ShaderFXEffect* effect);
    static int GetCount();
    // Null when the index is not below the count.
    static ShaderFXEffect* Get(int index);
    static int GetCategoryCount();
    // Null when the index is not below the count.
    static const wchar_t* GetCategory(int index);
    // How many files the last Load found.
    static int GetFileCount();

    // Set by whoever reads an effect file, before ReadShaderFXEffect.
    static void SetCurrentFile(const std::wstring& path);
    static const std::wstring& GetCurrentFile();
};
