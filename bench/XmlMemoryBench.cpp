// The peak memory of reading a document just under the reader's size cap:
// a project as saves write it (UTF-16), a generator file (UTF-8), a file of
// nothing but short elements and a file that is one attribute. Each document is read by
// LoadFile in a child process of its own, so that its peak resident size is
// the reading's alone; a child that reads nothing gives the base to subtract.
// Printed per document: its size, the peak above the base, and that peak per
// byte of the file (the goal: a small constant, so that the largest file the
// cap lets in fits in a few hundred megabytes).
#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/WXWSysFileSystem.h"
#include "core/xml/XmlDocument.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr std::size_t kTargetBytes = 60u << 20;

// Writes pieces until the file holds about kTargetBytes. UTF-16 files get
// the mark and two bytes per (ASCII) character, as a save writes them.
class Writer {
public:
    Writer(const std::string& path, bool utf16) : m_file(std::fopen(path.c_str(), "wb")), m_utf16(utf16)
    {
        if (m_file && m_utf16)
            std::fwrite("\xFF\xFE", 1, 2, m_file);
    }
    ~Writer()
    {
        if (m_file)
            std::fclose(m_file);
    }
    void Put(const std::string& text)
    {
        if (!m_utf16) {
            std::fwrite(text.data(), 1, text.size(), m_file);
            m_bytes += text.size();
            return;
        }
        std::string wide;
        for (char c : text) {
            wide += c;
            wide += '\0';
        }
        std::fwrite(wide.data(), 1, wide.size(), m_file);
        m_bytes += wide.size();
    }
    bool Full(std::size_t reserve) const { return m_bytes + reserve >= kTargetBytes; }
    bool Ok() const { return m_file != nullptr; }

private:
    std::FILE* m_file;
    bool m_utf16;
    std::size_t m_bytes = 0;
};

void WriteProject(const std::string& path)
{
    Writer out(path, true);
    out.Put("<PAVO PATH=\"/home/vj/shows/set1.pavo\" VERSION=\"1.5\">\n    <PROJECT>\n");
    for (int cell = 0; !out.Full(4096); ++cell) {
        if (cell % 9 == 0)
            out.Put(cell ? "        </BANK>\n        <BANK>\n" : "        <BANK>\n");
        const std::string n = std::to_string(cell);
        out.Put("            <CELL>\n                <Source PATH=\"bin:media/clips/loop" + n +
                ".avi\" />\n                <Effect NAME=\"Contrast\" />\n"
                "                <Params PLAYMODE=\"1\" BLENDINGMODE=\"0\" MASKINGMODE=\"2\" "
                "MASKCENTER=\"0.500000\" MASKWIDTH=\"0.250000\" MASKSMOOTH=\"0.100000\" "
                "FXPARAM1=\"0.750000\" FXPARAM2=\"0.125000\" TEXT=\"cue " +
                n + " &amp; drop\" STARTFRAME=\"0.000000\" ENDFRAME=\"1.000000\" />\n            </CELL>\n");
    }
    out.Put("        </BANK>\n    </PROJECT>\n</PAVO>\n");
}

void WriteGenerator(const std::string& path)
{
    Writer out(path, false);
    out.Put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Generator name=\"Large\">\n  <Passes>\n");
    for (int pass = 0; !out.Full(4096); ++pass) {
        out.Put("    <pass module=\"Fade\" target=\"warm\" clean=\"0.1,0.5,0.9\">\n"
                "      <parameter exp=\"texture=cold\"/>\n      <parameter exp=\"factor=" +
                std::to_string(pass % 100) + "\"/>\n      <parameter exp=\"A=-1,0.3\"/>\n    </pass>\n");
    }
    out.Put("  </Passes>\n</Generator>\n");
}

// The most nodes a byte can make: one short element per line.
void WriteSmallElements(const std::string& path)
{
    Writer out(path, false);
    out.Put("<BANK>\n");
    while (!out.Full(4096))
        out.Put(" <CELL/>\n <CELL/>\n <CELL/>\n <CELL/>\n <CELL/>\n <CELL/>\n <CELL/>\n <CELL/>\n");
    out.Put("</BANK>\n");
}

void WriteOneAttribute(const std::string& path)
{
    Writer out(path, false);
    out.Put("<PAVO TEXT=\"");
    const std::string piece(1 << 16, 'x');
    while (!out.Full(piece.size() + 16))
        out.Put(piece);
    out.Put("\"/>\n");
}

struct Peak {
    long kilobytes = -1;
    double seconds = 0;
    bool ok = false;
};

// Runs `work` in a child and returns the child's peak resident size.
Peak InChild(const std::function<bool()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    Peak peak;
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return peak;
    peak.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak.kilobytes = usage.ru_maxrss;
    peak.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return peak;
}

} // namespace

int main()
{
    StringService::Install(new W32StringService);
    SysFileSystem::Install(new WXWSysFileSystem);
    char folderTemplate[] = "/tmp/pavo-xml-memory-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }
    struct Case {
        const char* name;
        void (*write)(const std::string&);
    };
    const Case cases[] = {
        {"project (UTF-16)", WriteProject},
        {"generator (UTF-8)", WriteGenerator},
        {"small elements (UTF-8)", WriteSmallElements},
        {"one attribute (UTF-8)", WriteOneAttribute},
    };
    const Peak base = InChild([] { return true; });
    std::printf("%-24s %10s %12s %10s %8s\n", "document", "file MB", "peak MB", "per byte", "seconds");
    int failures = 0;
    for (const Case& c : cases) {
        const std::string path = std::string(folder) + "/document.xml";
        c.write(path);
        struct stat info {};
        ::stat(path.c_str(), &info);
        const Peak peak = InChild([&] {
            XmlDocument document;
            const std::wstring name(path.begin(), path.end());
            return document.LoadFile(name.c_str()) && document.FirstChildElement() != nullptr;
        });
        std::remove(path.c_str());
        const double fileMb = static_cast<double>(info.st_size) / (1 << 20);
        const double peakMb = static_cast<double>(peak.kilobytes - base.kilobytes) / 1024;
        std::printf("%-24s %10.1f %12.1f %10.1f %8.2f%s\n", c.name, fileMb, peakMb, peakMb / fileMb, peak.seconds,
                    peak.ok ? "" : "  (read failed)");
        failures += peak.ok ? 0 : 1;
    }
    ::rmdir(folder);
    return failures == 0 ? 0 : 1;
}
