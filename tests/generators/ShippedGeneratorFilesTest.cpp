// The generator files the program ships (res/GENFiles): every parameter that
// a camera or a pass gives is one its module knows. Cameras and the audio
// modules take an unknown name without a word, so the load alone would not
// show a misspelt one.
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlNode.h"
#include "generators/GeneratorParameterService.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds the names numbered 1 to 4. Numbered(L"param", L"_bass_influence") gives
// param1_bass_influence to param4_bass_influence.
std::vector<std::wstring> Numbered(const std::wstring& head, const std::wstring& tail = L"")
{
    std::vector<std::wstring> names;
    for (int i = 1; i <= 4; ++i)
        names.push_back(head + std::to_wstring(i) + tail);
    return names;
}

// The parameter names of each module and camera module.
std::map<std::wstring, std::set<std::wstring>> KnownNames()
{
    // These four names are shared by the two audio modules and are added to both sets below.
    const std::vector<std::wstring> audio = {L"resolution", L"scale", L"offset", L"source"};
    // This table is kept by hand and compared by exact spelling and case. A shipped file that uses
    // a new module or a new parameter fails the test until the name is entered here.
    std::map<std::wstring, std::set<std::wstring>> known = {
        {L"RotatingCamera", {L"speed", L"angle", L"distance"}},
        {L"ZoomingCamera", {L"attack", L"release", L"distance_min", L"distance_max"}},
        {L"BeatAnimatedCamera",
         {L"DistanceRange", L"speed", L"speed_bass_factor", L"zpos_bass_factor", L"AngleRangeX", L"AngleRangeY"}},
        {L"AnimatedParticles",
         {L"texture", L"shape", L"size", L"resolution", L"maxRotationSpeed", L"initialRotation", L"rotationAxis",
          L"particles", L"repulsion", L"aspectRatio", L"camera", L"fov", L"face_visibility", L"mode"}},
        {L"BeatStrob", {L"texture"}},
        {L"Effect", {L"texture", L"name"}},
        {L"AnimatedPlane", {L"texture", L"animation_frequency"}},
        {L"DistortedShape", {L"texture", L"size", L"shape", L"camera", L"fov", L"face_visibility"}},
        {L"Volume", {L"texture", L"size", L"shape", L"camera", L"fov", L"face_visibility"}},
        {L"Spectrum3D", {L"texture", L"resolution", L"size", L"space", L"camera"}},
        {L"ShapeAudio", {L"texture", L"width", L"color", L"shape"}},
        {L"Deformation", {L"texture", L"transparency", L"resolution", L"preset"}},
        {L"Fade", {L"texture", L"factor", L"mode", L"A", L"B", L"C", L"D"}},
        {L"ParticleAudio", {L"texture", L"color", L"size"}},
    };
    // The index operator would quietly create an entry for a misspelt module, so the key has to
    // match the one in the table. With both loops done, Effect knows ten names: its own two and
    // eight numbered ones.
    for (const std::wstring& name : Numbered(L"param"))
        known[L"Effect"].insert(name);
    for (const std::wstring& name : Numbered(L"param", L"_bass_influence"))
        known[L"Effect"].insert(name);
    for (const wchar_t* module : {L"ShapeAudio", L"ParticleAudio"})
        known[module].insert(audio.begin(), audio.end());
    return known;
}

// Gives full paths, since the test opens the files itself. They are sorted so that failures come
// in the same order on each run.
std::vector<std::filesystem::path> ShippedFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(PAVO_GENFILES))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Narrow(const std::wstring& text) { return wxString(text).utf8_str().data(); }

// Reports each module the table lacks and each parameter name that the
// module of its element does not know, over the parent's children of that
// element name.
void ReportUnknownNames(const XmlElement* parent, const wchar_t* childName,
                        const std::map<std::wstring, std::set<std::wstring>>& known, const std::string& file)
{
    // A file without a Cameras or a Passes element has nothing to check there and is not a
    // failure.
    if (!parent)
        return;
    for (const XmlElement* child = parent->FirstChildElement(childName); child;
         child = child->NextSiblingElement(childName)) {
        // A missing attribute comes back as null. It is looked up as an empty name, which is not
        // in the table, so the element is reported as having no module.
        const wchar_t* module = child->Attribute(L"module");
        const auto names = known.find(module ? module : L"");
        if (names == known.end()) {
            ADD_FAILURE() << file << ": no module \"" << Narrow(module ? module : L"") << "\"";
            // Without a set of names the parameters cannot be judged, but the elements after this
            // one still are.
            continue;
        }
        for (const XmlElement* parameter = child->FirstChildElement(L"parameter"); parameter;
             parameter = parameter->NextSiblingElement(L"parameter")) {
            std::wstring name, value;
            // The service splits the element into name and value as it does for the program. Only
            // the name is judged here.
            GeneratorParameterService::GetInstance()->ParseParameter(parameter, name, value);
            // A failed expectation does not end the loop, so one run lists every unknown name in
            // the file.
            EXPECT_TRUE(names->second.count(name))
                << file << ": " << Narrow(names->first) << " has no parameter \"" << Narrow(name) << "\"";
        }
    }
}

} // namespace

TEST(ShippedGeneratorFilesTest, EveryParameterIsOneItsModuleKnows)
{
    const std::vector<std::filesystem::path> files = ShippedFiles();
    // An empty directory would otherwise let the test pass without reading a file.
    ASSERT_FALSE(files.empty());
    const auto known = KnownNames();
    for (const std::filesystem::path& path : files) {
        const std::string file = path.filename().string();
        // Binary mode keeps the bytes as they are on disk, without line-end translation, for the
        // UTF-8 decoding below.
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        XmlDocument document;
        // The wide text is a temporary that lasts until this call returns.
        document.Parse(wxString::FromUTF8(bytes.c_str()).wc_str());
        // The parse is checked first, so that a broken file is not reported as one that lacks its
        // Generator element.
        ASSERT_FALSE(document.Error()) << file;
        const XmlElement* root = document.FirstChildElement(L"Generator");
        ASSERT_NE(root, nullptr) << file;
        // Cameras and passes share one table, so the same check serves both element names.
        ReportUnknownNames(root->FirstChildElement(L"Cameras"), L"camera", known, file);
        ReportUnknownNames(root->FirstChildElement(L"Passes"), L"pass", known, file);
    }
}
