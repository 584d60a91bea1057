// Pictures written to files: a named pipe or a folder in the file's place is
// refused at once, never waited on; a regular file takes the picture whole.
#include "core/files/ImageFileSave.h"
#include "tests/support/TempDir.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace {

TEST(ImageFileSaveTest, APipeOrAFolderIsRefusedAndAFileTakesThePicture)
{
    Watchdog watchdog; // a pipe waited on would hang here
    TempDir dir;
    wxImage image(4, 3, true);
    image.SetRGB(1, 2, 200, 10, 30);
    ASSERT_EQ(mkfifo(dir.File("pipe.bmp").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.bmp"));
    for (const auto& [name, error] : {std::pair{"pipe.bmp", ENXIO}, std::pair{"folder.bmp", EISDIR}}) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_FALSE(SaveImageFile(image, wxString::FromUTF8(dir.File(name)), wxBITMAP_TYPE_BMP));
        EXPECT_EQ(errno, error);
    }
    ASSERT_TRUE(SaveImageFile(image, wxString::FromUTF8(dir.File("kept.bmp")), wxBITMAP_TYPE_BMP));
    wxImage back;
    ASSERT_TRUE(back.LoadFile(wxString::FromUTF8(dir.File("kept.bmp")), wxBITMAP_TYPE_BMP));
    EXPECT_EQ(back.GetWidth(), 4);
    EXPECT_EQ(back.GetRed(1, 2), 200);
    EXPECT_EQ(back.GetGreen(1, 2), 10);
}

} // namespace
