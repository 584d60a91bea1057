// Reading generator files: every refusal with its log lines, the render
// target sizes and sharing, the clean colours, the name look-ups, the
// parameters handed to the modules, and the smallest file that parses.
#include "GeneratorFileFixture.h"

#include "generators/GeneratorCamera.h"
#include "generators/GeneratorPass.h"
#include "generators/GeneratorPicture2D.h"
#include "generators/GeneratorRenderTarget.h"

#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

// Walks the target list one step at a time and gives null when the index lies past its end. Index
// 0 is the main render target, so the targets a file declares start at 1.
GeneratorRenderTarget* Target(Generator& generator, int index)
{
    // The look-up runs over the list typed as GeneratorTexture. IteratorPtr holds the iterator
    // that CreateIterator hands out, so no path out of the function has to free it.
    IteratorPtr<GeneratorTexture> it(generator.GetRenderTargets()->CreateIterator());
    for (int i = 0; i < index && !it->IsDone(); ++i)
        it->Next();
    // The cast is unchecked: it holds only while the list contains nothing but
    // GeneratorRenderTarget objects.
    return it->IsDone() ? nullptr : static_cast<GeneratorRenderTarget*>(it->Current());
}

struct GeneratorFileTest : GeneratorFileFixture {};

// Each row is one file that must give no generator. The log is compared as a whole, so a missing,
// extra or reordered line fails the row just as a wrong text does.
TEST_F(GeneratorFileTest, EveryRefusalLogsItsLinesAndThenTheFailure)
{
    // %ls in a message stands for the file's resolved path.
    struct Row {
        const char* file;
        std::string text;
        // Only the lines specific to the row. The closing "parsing failed" line is common to all
        // rows and is added in the loop.
        Lines lines;
    };
    // A valid block of passes, so that a row about textures or the generator's name can fail only
    // for the fault it is there to show.
    const std::string passes = "<Passes><pass module='Draw'/></Passes>";
    // The column in the first row follows from its text: `<Generator name='a'>` takes 20
    // characters and `<Passes>` 8, so the text ends after 28 and the error is reported at column
    // 29. In "unknown_module.xml" the only fault is the small letter, since "Draw" is a known
    // module and "draw" is not.
    const Row rows[] = {
        {"broken.xml",
         "<Generator name='a'><Passes>",
         {L"GENERATORS : could not parse XML file %ls",
          L"GENERATORS : %ls: Error reading Element value. at row 1, column 29"}},
        {"empty.xml", "", {L"GENERATORS : could not parse XML file %ls", L"GENERATORS : %ls: Error document empty."}},
        {"words.xml",
         "some words and no markup",
         {L"GENERATORS : could not parse XML file %ls",
          L"GENERATORS : %ls: Error document empty. The file is not empty but holds no XML element: it is not an "
          L"XML file, or it is damaged."}},
        {"other_root.xml", "<Effect name='a'/>", {L"GENERATORS : Generator main node not found in file %ls"}},
        {"no_name.xml", "<Generator>" + passes + "</Generator>",
         {L"GENERATORS : Generator name not defined in file %ls"}},
        {"no_passes.xml", "<Generator name='a'/>", {L"GENERATORS : Passes node not defined for generator %ls"}},
        {"no_pass.xml", "<Generator name='a'><Passes><other/></Passes></Generator>",
         {L"GENERATORS : no pass defined for generator %ls"}},
        {"picture_no_name.xml", "<Generator name='a'><Textures><picture file='p.jpg'/></Textures>" + passes + "</Generator>",
         {L"GENERATORS : no \"name\" attribute found"}},
        {"picture_no_file.xml", "<Generator name='a'><Textures><picture name='p'/></Textures>" + passes + "</Generator>",
         {L"GENERATORS : no \"file\" attribute found"}},
        {"target_no_name.xml",
         "<Generator name='a'><Textures><render_target size='50%,50%'/></Textures>" + passes + "</Generator>",
         {L"GENERATORS : no \"name\" attribute found"}},
        {"bad_size.xml",
         "<Generator name='a'><Textures><render_target name='t' size='large'/></Textures>" + passes + "</Generator>",
         {L"GENERATORS : size expression isn't correct"}},
        {"bad_private.xml",
         "<Generator name='a'><Textures><render_target name='t' private='yes'/></Textures>" + passes + "</Generator>",
         {L"GENERATORS : private expression isn't correct"}},
        {"no_module.xml", "<Generator name='a'><Passes><pass target='mainRenderTarget'/></Passes></Generator>",
         {L"GENERATORS : no module attribute found"}},
        {"unknown_module.xml", "<Generator name='a'><Passes><pass module='draw'/></Passes></Generator>",
         {L"GENERATORS : the module draw doesn't exist"}},
        {"bad_target.xml", "<Generator name='a'><Passes><pass module='Draw' target='elsewhere'/></Passes></Generator>",
         {L"GENERATORS : bad target"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        Write(row.file, row.text);
        // Drops what the row before logged, otherwise its lines would be counted in the comparison
        // below.
        trace->Clear();
        EXPECT_EQ(Read(row.file), nullptr);
        const std::wstring path = FullPath(row.file);
        Lines expected;
        // The line is taken by value, because the path is written into it and the table is const.
        for (std::wstring line : row.lines) {
            // Replaces the first "%ls", three characters long, and leaves a line without one as it
            // is. No row has two in a line, so one replacement is enough.
            if (const std::size_t at = line.find(L"%ls"); at != std::wstring::npos)
                line.replace(at, 3, path);
            expected.push_back(line);
        }
        // Comes last: the cause is logged where it is found, and the failure of the whole file
        // after it.
        expected.push_back(L"GENERATORS : parsing failed, file: " + path);
        EXPECT_EQ(trace->LogLines(), expected);
    }
}

// Shows the defaults: what a generator holds when the file gives only a name and one pass with a
// module.
TEST_F(GeneratorFileTest, TheSmallestFileParses)
{
    Write("small.xml", "<Generator name='Small'><Passes><pass module='Draw'/></Passes></Generator>");
    std::unique_ptr<Generator> generator = Read("small.xml");
    // An ASSERT rather than an EXPECT, because everything below dereferences the generator.
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(trace->Lines().empty());
    EXPECT_EQ(generator->GetName(), L"Small");
    // The path is made from the name in the file, not from "small.xml". The visual library is
    // asked for a generator in this same form.
    EXPECT_EQ(generator->GetPath().GetGivenPath(), L"#generator:Small");
    EXPECT_EQ(generator->GetRequiredLevel(), 0);
    EXPECT_EQ(generator->GetKind(), VisualKindLive);
    EXPECT_FALSE(generator->IsFileBased());
    // The only texture is the main render target: private, 100% of the output.
    EXPECT_TRUE(IteratorPtr<GeneratorTexture>(generator->GetPictures()->CreateIterator())->IsDone());
    GeneratorRenderTarget* main = generator->GetMainRenderTarget();
    // The main target is in the list although the file declares none, and index 1 giving null
    // shows that nothing follows it.
    EXPECT_EQ(Target(*generator, 0), main);
    EXPECT_EQ(Target(*generator, 1), nullptr);
    EXPECT_EQ(main->GetName(), L"mainRenderTarget");
    EXPECT_TRUE(main->IsPrivate());
    EXPECT_TRUE(main->IsInPercent());
    EXPECT_EQ(main->GetSize(), IntSize(100, 100));
    // The size is asserted first because the next lines index the vector.
    ASSERT_EQ(generator->GetPasses().size(), 1u);
    // A pass without a "target" attribute draws into the main render target, and one without
    // "clean" does not clear it.
    EXPECT_EQ(generator->GetPasses()[0]->GetTarget(), main);
    EXPECT_FALSE(generator->GetPasses()[0]->IsClean());
}

// Covers the state before and after Parse, which Read would hide by returning only the finished
// generator.
TEST_F(GeneratorFileTest, NamelessUntilParsedThenNamedByTheFile)
{
    Write("named.xml", "<Generator name='Plasma Wave'><Passes><pass module='Draw'/><pass module='Effect'/></Passes></Generator>");
    Generator generator(GenPath("named.xml"));
    // Until parsing succeeds the path serves as the name. In the same way the "no_passes.xml" row
    // expects the path in its message although that file does give a name.
    EXPECT_EQ(generator.GetName(), FullPath("named.xml"));
    ASSERT_TRUE(generator.Parse());
    EXPECT_EQ(generator.GetName(), L"Plasma Wave");
    // The highest level of the passes' modules.
    EXPECT_EQ(generator.GetRequiredLevel(), 2);
}

// In these rows a target is shared only when its size is 100% by 100% and "private" is not "true".
// A size in pixels stays private even when the file says private='false'.
TEST_F(GeneratorFileTest, RenderTargetSizesAndSharing)
{
    struct Row {
        const char* size;      // null: no attribute
        const char* isPrivate; // null: no attribute
        IntSize expected;
        bool inPercent, privateTarget;
    };
    // One percent sign on the first number puts the whole size in percent: "50%,50" gives 50 by 50
    // in percent. A missing size counts as "100%,100%", and a space in front is accepted.
    const Row rows[] = {
        {"100,100", nullptr, {100, 100}, false, true},
        {"50%,50%", nullptr, {50, 50}, true, true},
        {"100%,100%", nullptr, {100, 100}, true, false},
        {"100%,100%", "false", {100, 100}, true, false},
        {nullptr, nullptr, {100, 100}, true, false},
        {nullptr, "true", {100, 100}, true, true},
        {" 100%,100%", nullptr, {100, 100}, true, false},
        {"50%,50", nullptr, {50, 50}, true, true},
        {"100,100", "false", {100, 100}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.size ? row.size : "(none)") << " / "
                                        << (row.isPrivate ? row.isPrivate : "(none)"));
        std::string element = "<render_target name='t'";
        // A null adds no attribute at all, which keeps "not given" apart from an empty text.
        if (row.size)
            element += std::string(" size='") + row.size + "'";
        if (row.isPrivate)
            element += std::string(" private='") + row.isPrivate + "'";
        WriteWithPass("size.xml", "<Textures>" + element + "/></Textures>");
        std::unique_ptr<Generator> generator = Read("size.xml");
        ASSERT_NE(generator, nullptr);
        // Index 0 is the main render target, so the single declared target is at 1.
        GeneratorRenderTarget* target = Target(*generator, 1);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetName(), L"t");
        EXPECT_EQ(target->GetSize(), row.expected);
        EXPECT_EQ(target->IsInPercent(), row.inPercent);
        EXPECT_EQ(target->IsPrivate(), row.privateTarget);
    }
}

// The counterpart of the accepted forms above: a text that fits none of them refuses the whole
// file instead of falling back to a default.
TEST_F(GeneratorFileTest, SizesAndPrivateTextsOutsideTheFormsAreRefused)
{
    struct Row {
        const char* attributes;
        const wchar_t* message;
    };
    // 99999999999 is beyond 2147483647, the largest 32-bit int, and must be refused rather than
    // wrapped. "100" lacks the second number, "%50,50" has the sign in front, and 'True' fails
    // because the private texts are compared with their case.
    const Row rows[] = {
        {"size='99999999999%,100%'", L"GENERATORS : size expression isn't correct"},
        {"size='100'", L"GENERATORS : size expression isn't correct"},
        {"size='%50,50'", L"GENERATORS : size expression isn't correct"},
        {"private='yes'", L"GENERATORS : private expression isn't correct"},
        {"private='True'", L"GENERATORS : private expression isn't correct"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        WriteWithPass("refused.xml", std::string("<Textures><render_target name='t' ") + row.attributes + "/></Textures>");
        trace->Clear();
        EXPECT_EQ(Read("refused.xml"), nullptr);
        EXPECT_EQ(trace->LogLines(), (Lines{row.message, L"GENERATORS : parsing failed, file: " + FullPath("refused.xml")}));
    }
}

// The limit is on the sum over a file's targets, and the message names the target that oversteps
// it.
TEST_F(GeneratorFileTest, TargetsTogetherHoldAtMost256MegabytesOfPixels)
{
    struct Row {
        std::vector<std::string> sizes;
        const wchar_t* refused; // null: the file parses
    };
    // At 4 bytes a pixel, 8192 x 8192 is 268435456 bytes, exactly 256 MB, and passes; one more row
    // is refused. Two targets of 4096 x 8192 take 128 MB each and fill the limit, so even a 1 x 1
    // third one, t2, is too much. The product 2147483647 x 2147483647 would wrap to 1 in 32-bit
    // arithmetic and look like a single pixel, so that row guards the width of the sum.
    const Row rows[] = {
        {{"8192,8192"}, nullptr},
        {{"8192,8193"}, L"t0"},
        {{"4096,8192", "4096,8192"}, nullptr},
        {{"4096,8192", "4096,8192", "1,1"}, L"t2"},
        {{"2147483647,2147483647"}, L"t0"},
        // Sizes in percent wait for the output; shared targets are the pool's.
        {{"10000%,10000%", "100%,100%", "8192,8192"}, nullptr},
    };
    for (const Row& row : rows) {
        std::string targets;
        // The targets are named by their position, t0, t1 and so on, which lets a row say which
        // one is refused.
        for (std::size_t i = 0; i < row.sizes.size(); ++i)
            targets += "<render_target name='t" + std::to_string(i) + "' size='" + row.sizes[i] + "'/>";
        SCOPED_TRACE(targets);
        WriteWithPass("large.xml", "<Textures>" + targets + "</Textures>");
        trace->Clear();
        std::unique_ptr<Generator> generator = Read("large.xml");
        // An accepted row must also log nothing; the rest of the loop body is for refused rows
        // only.
        if (!row.refused) {
            EXPECT_NE(generator, nullptr);
            EXPECT_EQ(trace->LogLines(), Lines{});
            continue;
        }
        EXPECT_EQ(generator, nullptr);
        const std::wstring file = FullPath("large.xml");
        EXPECT_EQ(trace->LogLines(), (Lines{L"GENERATORS : render target " + std::wstring(row.refused) +
                                                L" takes the targets past 256 MB of pixels in file " + file,
                                            L"GENERATORS : parsing failed, file: " + file}));
    }
}

// Unlike "private", an unknown text here is no error: "maybe" behaves like "false" and like no
// attribute, and nothing is logged.
TEST_F(GeneratorFileTest, CleanTakesAColourOrTrueAndIgnoresOtherTexts)
{
    struct Row {
        const char* clean; // null: no attribute
        bool clears;
        std::int32_t mode;
        Vector4 colour;
    };
    // Three numbers get an alpha of 1, while a fourth number sets it: "0.5,0.25,0,0.5" keeps 0.5.
    // Rainbow changes only the mode, so the fixed colour stays at opaque black, as it does in the
    // rows that do not clear.
    const Row rows[] = {
        {"Rainbow", true, GeneratorColor::kRainbow, {0, 0, 0, 1}},
        {"1,0,0", true, GeneratorColor::kFixed, {1, 0, 0, 1}},
        {"0.5,0.25,0,0.5", true, GeneratorColor::kFixed, {0.5f, 0.25f, 0, 0.5f}},
        {"true", true, GeneratorColor::kFixed, {0, 0, 0, 1}},
        {"false", false, GeneratorColor::kFixed, {0, 0, 0, 1}},
        {"maybe", false, GeneratorColor::kFixed, {0, 0, 0, 1}},
        {nullptr, false, GeneratorColor::kFixed, {0, 0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clean ? row.clean : "(none)");
        // The third argument lands inside the start tag of the pass, hence the space in front of
        // the attribute.
        WriteWithPass("clean.xml", "", row.clean ? std::string(" clean='") + row.clean + "'" : "");
        trace->Clear();
        std::unique_ptr<Generator> generator = Read("clean.xml");
        ASSERT_NE(generator, nullptr);
        EXPECT_TRUE(trace->Lines().empty());
        GeneratorPass& pass = *generator->GetPasses()[0];
        EXPECT_EQ(pass.IsClean(), row.clears);
        EXPECT_EQ(pass.GetCleanColour().GetMode(), row.mode);
        const Vector4 colour = pass.GetCleanColour().GetFixedColor();
        // Exact comparison of floats works here because 0, 0.25, 0.5 and 1 all have exact binary
        // forms.
        EXPECT_EQ(colour.x, row.colour.x);
        EXPECT_EQ(colour.y, row.colour.y);
        EXPECT_EQ(colour.z, row.colour.z);
        EXPECT_EQ(colour.w, row.colour.w);
    }
}

TEST_F(GeneratorFileTest, TexturesAndTargetsAreFoundByTheirOwnRules)
{
    // A target is looked up among the render targets only.
    Write("target_picture.xml", "<Generator name='a'><Textures><picture name='still' file='p.jpg'/></Textures>"
                                "<Passes><pass module='Draw' target='still'/></Passes></Generator>");
    // The picture "still" exists, yet the pass is refused: a name that would do for a texture
    // parameter does not do for a target.
    EXPECT_EQ(Read("target_picture.xml"), nullptr);
    EXPECT_TRUE(trace->Has(L"GENERATORS : bad target"));

    // A picture wins over a render target of its name; a declared main
    // render target is never found; a picture's file lies under "gen:",
    // whatever it names.
    Write("names.xml", "<Generator name='a'><Textures>"
                       "<render_target name='twin' size='50%,50%'/><picture name='twin' file='../pics/p.jpg'/>"
                       "<render_target name='mainRenderTarget' size='10,10'/><render_target name='other'/>"
                       "</Textures><Passes>"
                       "<pass module='Draw' target='mainRenderTarget'><parameter exp='texture=twin'/>"
                       "<parameter exp='texture=mainRenderTarget'/></pass>"
                       "<pass module='Draw' target='other'/></Passes></Generator>");
    std::unique_ptr<Generator> generator = Read("names.xml");
    ASSERT_NE(generator, nullptr);
    // The Draw module's script records the textures it found, in the order of the parameters:
    // "twin" first, then "mainRenderTarget".
    ASSERT_EQ(drawScript.textures.size(), 2u);
    // The name cannot tell the two twins apart, so the type does: the cast gives null if the
    // render target was found instead.
    auto* picture = dynamic_cast<GeneratorPicture2D*>(drawScript.textures[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetFile().GetGivenPath(), L"gen:../pics/p.jpg");
    // The generator's own main target answers to the name, both as a texture here and as a pass
    // target below, and not the 10 by 10 one from the file.
    EXPECT_EQ(drawScript.textures[1], generator->GetMainRenderTarget());
    EXPECT_EQ(generator->GetPasses()[0]->GetTarget(), generator->GetMainRenderTarget());
    // The list runs main target 0, "twin" 1, the declared "mainRenderTarget" 2, "other" 3. The
    // declared one still takes a place although no look-up by name reaches it.
    EXPECT_EQ(generator->GetPasses()[1]->GetTarget(), Target(*generator, 3));
    EXPECT_EQ(Target(*generator, 3)->GetName(), L"other");
}

TEST_F(GeneratorFileTest, ParametersReachTheModuleInOrderUntilOneIsRefused)
{
    // The text goes into the start tag of the pass: its leading ">" closes that tag, and its end
    // opens a second pass, which the text the helper adds then completes. This is how child
    // elements get into a pass through an attribute argument.
    WriteWithPass("parameters.xml", "",
                  "><parameter exp=' speed = 2 ' action='ignored'/><parameter exp='a=b=c'/>"
                  "<parameter exp='speed'/><parameter exp='speed='/><parameter action='x'/>"
                  "<other exp='skipped=1'/><parameter exp='last=1'/></pass><pass module='Draw'");
    ASSERT_NE(Read("parameters.xml"), nullptr);
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    // ' speed = 2 ' is trimmed to "speed" and "2", and 'a=b=c' loses its "=c". 'speed', 'speed='
    // and the element without "exp" cannot be split but still reach the module, each as a pair of
    // empty texts. The element `other` is passed over, and "last" shows that reading goes on after
    // all of them.
    EXPECT_EQ(drawScript.parameters,
              (Pairs{{L"speed", L"2"}, {L"a", L"b"}, {L"", L""}, {L"", L""}, {L"", L""}, {L"last", L"1"}}));

    // A refused parameter refuses the file with no message of its own, and
    // the parameters after it are not offered.
    drawScript.parameters.clear();
    WriteWithPass("refused.xml", "", "><parameter exp='refuse=1'/><parameter exp='after=1'/></pass><pass module='Draw'");
    trace->Clear();
    EXPECT_EQ(Read("refused.xml"), nullptr);
    // The list ends with the refused pair itself: it was offered, and "after" was not.
    EXPECT_EQ(drawScript.parameters, (Pairs{{L"refuse", L"1"}}));
    EXPECT_EQ(trace->LogLines(), Lines{L"GENERATORS : parsing failed, file: " + FullPath("refused.xml")});
}

// The pass names a camera, which can be found only if the cameras exist by the time its parameters
// are handed over.
TEST_F(GeneratorFileTest, CamerasAreReadBeforeThePassesAndRefusedSilently)
{
    WriteWithPass("camera.xml",
                  "<Cameras><camera module='RotatingCamera' name='spin'><parameter exp='speed=1,2,3'/></camera>"
                  "<camera module='ZoomingCamera' name='zoom'/></Cameras>",
                  "><parameter exp='camera=zoom'/></pass><pass module='Draw'");
    std::unique_ptr<Generator> generator = Read("camera.xml");
    ASSERT_NE(generator, nullptr);
    // Two cameras are declared, but only the one the parameter names reaches the module.
    ASSERT_EQ(drawScript.cameras.size(), 1u);
    EXPECT_EQ(drawScript.cameras[0]->GetName(), L"zoom");
    EXPECT_NE(drawScript.cameras[0]->GetProcessor(), nullptr);

    // A module name in the wrong case, no module, and no name. Each refuses the file with the
    // closing line alone, unlike the same faults in a pass or a texture, which log their cause
    // first.
    const char* refused[] = {
        "<camera module='rotatingcamera' name='c'/>",
        "<camera name='c'/>",
        "<camera module='RotatingCamera'/>",
    };
    for (const char* camera : refused) {
        SCOPED_TRACE(camera);
        WriteWithPass("refused.xml", std::string("<Cameras>") + camera + "</Cameras>");
        trace->Clear();
        EXPECT_EQ(Read("refused.xml"), nullptr);
        EXPECT_EQ(trace->LogLines(), Lines{L"GENERATORS : parsing failed, file: " + FullPath("refused.xml")});
    }
}

} // namespace
