// The generator library: what it keeps of a "gen:" folder or archive, how it
// finds generators, and the modules its construction registers.
#include "GeneratorFileFixture.h"

#include "generators/GeneratorLibraryFinder.h"
#include "sources/VisualLibrary.h"

#include <vector>

namespace {

// Adds short ways to write a valid generator file and to list what the library kept. The library
// itself comes from the base fixture.
struct GeneratorLibraryTest : GeneratorFileFixture {
    void WriteGenerator(const std::string& file, const std::string& name, const std::string& passes = "<pass module='Draw'/>")
    {
        Write(file, "<Generator name='" + name + "'><Passes>" + passes + "</Passes></Generator>");
    }
    // Gives the names in the library's own order, so the tests can compare order and content in
    // one go.
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        IteratorPtr<Generator> it(library->CreateIterator(false));
        for (; !it->IsDone(); it->Next())
            names.push_back(it->Current()->GetName());
        return names;
    }
};

// No Load is called: the modules are there as soon as the library exists.
TEST_F(GeneratorLibraryTest, ConstructionRegistersTheCameraModulesInOrder)
{
    std::vector<std::wstring> names;
    IteratorPtr<GeneratorCameraModule> it(GeneratorCameraModuleLibrary::GetInstance()->CreateIterator());
    for (; !it->IsDone(); it->Next())
        names.push_back(it->Current()->GetName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"RotatingCamera", L"BeatAnimatedCamera", L"ZoomingCamera"}));
}

// "b.xml" is written before "a.xml", so the expected order can come only from the listing. "c.xml"
// is refused for its empty passes, while "d.txt" holds a valid generator and is left out for its
// extension.
TEST_F(GeneratorLibraryTest, LoadKeepsTheFilesThatParseInListingOrder)
{
    WriteGenerator("b.xml", "Beta");
    WriteGenerator("a.xml", "Alpha");
    Write("c.xml", "<Generator name='Broken'><Passes/></Generator>");
    Write("d.txt", "<Generator name='NotXml'><Passes><pass module='Draw'/></Passes></Generator>");
    // True even though one file is refused: a bad file costs only itself.
    EXPECT_TRUE(library->Load());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Alpha", L"Beta"}));
    EXPECT_TRUE(trace->Has(L"GENERATORS : no pass defined for generator " + dir.WideFile("gen") + L"//c.xml"));
}

// The second file has two passes and the first has one, so the count of passes tells which of the
// twins was kept.
TEST_F(GeneratorLibraryTest, OfTwoGeneratorsOfOneNameTheFirstListedStays)
{
    WriteGenerator("1_first.xml", "Twin");
    WriteGenerator("2_second.xml", "Twin", "<pass module='Draw'/><pass module='Draw'/>");
    EXPECT_TRUE(library->Load());
    ASSERT_EQ(library->GetCount(), 1);
    EXPECT_EQ(library->FindGenerator(L"Twin")->GetPasses().size(), 1u);
    EXPECT_EQ(trace->DebugLines(), std::vector<std::wstring>{L"Error: two generators have the same name (Twin)"});
}

TEST_F(GeneratorLibraryTest, AGeneratorAboveTheGpuLevelIsDroppedSilently)
{
    WriteGenerator("effect.xml", "Effected", "<pass module='Draw'/><pass module='Effect'/>");
    WriteGenerator("plain.xml", "Plain");
    // Effect needs level 2 and Draw level 0, so at level 1 only the generator made of Draw alone
    // remains.
    GPULevelService::GetInstance()->ForceLevel(1);
    EXPECT_TRUE(library->Load());
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Plain"});
    EXPECT_TRUE(trace->Lines().empty());

    // The visual library then finds nothing under its name.
    GeneratorFinder::Install(new GeneratorLibraryFinder);
    Path path(L"#generator:Effected");
    EXPECT_EQ(VisualLibrary::GetInstance()->LoadVisual(path), nullptr);
    // The finder and the visual library are global, so they are removed here to keep them out of
    // the tests that follow.
    GeneratorFinder::Uninstall();
    DeleteSingleton<VisualLibrary>();
}

// The boundary of the test above: a required level equal to the GPU's is enough.
TEST_F(GeneratorLibraryTest, AtTheLevelOfItsModulesTheGeneratorIsKept)
{
    WriteGenerator("effect.xml", "Effected", "<pass module='Effect'/>");
    GPULevelService::GetInstance()->ForceLevel(2);
    EXPECT_TRUE(library->Load());
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Effected"});
}

TEST_F(GeneratorLibraryTest, FindGeneratorComparesExactly)
{
    WriteGenerator("plasma.xml", "Plasma");
    library->Load();
    EXPECT_NE(library->FindGenerator(L"Plasma"), nullptr);
    // Covers case, a trailing space, a prefix and the empty name; none may match.
    for (const wchar_t* name : {L"plasma", L"PLASMA", L"Plasma ", L"Plas", L""})
        EXPECT_EQ(library->FindGenerator(name), nullptr) << name;
}

// Neither case is a failure: Load returns true, logs nothing and keeps nothing.
TEST_F(GeneratorLibraryTest, AnEmptyOrMissingFolderLeavesTheLibraryEmpty)
{
    EXPECT_TRUE(library->Load());
    EXPECT_EQ(library->GetCount(), 0);
    // Points "gen:" at a folder that was never created, which must behave like an empty one.
    Path::SetAlias(L"gen", Wide(dir.File("missing")));
    EXPECT_TRUE(library->Load());
    EXPECT_EQ(library->GetCount(), 0);
    EXPECT_TRUE(trace->Lines().empty());
}

TEST_F(GeneratorLibraryTest, FilesAreReadFromTheResourceArchive)
{
    const std::string generator = "<Generator name='Archived'><Passes><pass module='Draw'/></Passes></Generator>";
    // The folder has an entry of its own beside its files. The refused file shows that errors
    // inside an archive are logged too.
    AddArchive("resources.dat", {{"GENFiles/", {}},
                                 {"GENFiles/archived.xml", TextBytes(generator)},
                                 {"GENFiles/refused.xml", TextBytes("<Generator name='x'/>")}});
    // A folder of the same name on disk is not read while the archive holds it.
    std::filesystem::create_directories(dir.File("GENFiles"));
    // A valid generator, so if the folder on disk were read, "Disk" would show up among the names.
    WriteBytes(dir.File("GENFiles/disk.xml"),
               TextBytes("<Generator name='Disk'><Passes><pass module='Draw'/></Passes></Generator>"));
    Path::SetAlias(L"gen", L"res:GENFiles");
    EXPECT_TRUE(library->Load());
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Archived"});
    // The message carries the path inside the archive, not a path on disk.
    EXPECT_TRUE(trace->Has(L"GENERATORS : Passes node not defined for generator GENFiles/refused.xml"));
}

} // namespace
