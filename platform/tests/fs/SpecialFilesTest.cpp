// Every reader of the platform meets a FIFO, a folder and a device where it expects a file: none
// waits, none takes a size from it, each gives its default or its own error, and the special
// file is left as it was.
#include "platform/db/Exceptions.h"
#include "platform/db/Stream.h"
#include "platform/fs/FileSystem.h"
#include "platform/ini/IniFile.h"
#include "platform/screen/Jpeg.h"
#include "platform/tests/support/SpecialFiles.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace fs = platform::fs;
using platform::test::Special;
using platform::test::TempDir;

namespace {

// Gives the mode from lstat, which does not follow a link, as a decimal string, or "gone" when
// lstat fails. Comparing it before and after a reader shows the special file kept its kind and
// bits and was not removed; the copy case uses it to show no destination was made.
std::string Mode(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? std::to_string(st.st_mode) : "gone";
}

// Each reader returns a string, and so does its expected outcome for the given kind, so one
// EXPECT_EQ compares them and prints both sides on a mismatch.
TEST(SpecialFilesTest, ReadAsUnreadableWithoutWaiting) {
    struct Reader {
        const char* what;
        std::function<std::string(const std::string& path)> outcome;
        std::function<std::string(const std::string& path, Special kind)> expected;
    } readers[] = {
        {"the helper",
         [](const std::string& p) {
             // A special file must leave the helper closed with size 0, so the line reads "0 0 "
             // and then the reason ReasonFor gives for that kind.
             fs::RegularFile file(p);
             return std::to_string(file.IsOpen()) + " " + std::to_string(file.Size()) + " " + file.Reason();
         },
         [](const std::string&, Special k) { return std::string("0 0 ") + platform::test::ReasonFor(k); }},
        {"a settings value", [](const std::string& p) { return platform::IniFile(p).ReadString("Config", "OutputDir", "default"); },
         [](const std::string&, Special) { return std::string("default"); }},
        {"a settings write",
         [](const std::string& p) {
             try {
                 platform::IniFile(p).WriteInteger("Config", "Counter", 2);
                 return std::string("written");
             } catch (const platform::IniFileError& e) {
                 return std::string(e.what());
             }
         },
         [](const std::string& p, Special k) { return "Unable to write to " + p + ": " + platform::test::ReasonFor(k); }},
        {"a statistics file",
         [](const std::string& p) {
             char record[1248];
             try {
                 fs::ReadRecordFile(p, record, sizeof record);
                 return std::string("read");
             } catch (const fs::EInOutError& e) {
                 return std::to_string(e.Code()) + " " + e.what();
             }
         },
         [](const std::string& p, Special k) {
             // Both kinds give code 5, but a folder is reported as access denied while a FIFO or
             // device is reported as not a regular file.
             return std::string(k == Special::folder ? "5 File access denied: " : "5 Not a regular file: ") + p;
         }},
        {"a picture",
         [](const std::string& p) {
             try {
                 return std::to_string(platform::screen::LoadJpeg(p).width);
             } catch (const platform::screen::JpegError& e) {
                 return std::string(e.what());
             }
         },
         [](const std::string& p, Special k) { return "Cannot open " + p + ": " + platform::test::ReasonFor(k); }},
        {"a rule-set file",
         [](const std::string& p) {
             try {
                 platform::db::TMemoryStream stream;
                 stream.LoadFromFile(p);
                 return std::to_string(stream.Size());
             } catch (const platform::db::EFOpenError& e) {
                 return std::string(e.what());
             }
         },
         [](const std::string& p, Special k) {
             return "Cannot open file \"" + p + "\". " + platform::test::ReasonFor(k);
         }},
        {"a copy (a kept save copied out)",
         [](const std::string& p) {
             const std::string to = p + ".copy";
             // The expected "0 gone" means the copy returns false and leaves nothing at the
             // destination, not even an empty or partial file.
             const bool copied = fs::CopyFile(p, to, false);
             return std::to_string(copied) + " " + Mode(to);
         },
         [](const std::string&, Special) { return std::string("0 gone"); }},
    };
    TempDir dir;
    platform::test::HangGuard guard;
    for (Special kind : {Special::fifo, Special::folder, Special::device}) {
        // Each kind gets its own name from its number, e.g. "x0.dat" for a kind whose value is 0,
        // so the three special files stand side by side in one folder.
        const std::string path = dir / std::string("x").append(std::to_string(int(kind))).append(".dat");
        platform::test::MakeSpecial(kind, path);
        // Taken once per kind, so a change made by any reader fails at that reader, not at a later
        // one.
        const std::string before = Mode(path);
        for (const Reader& r : readers) {
            EXPECT_EQ(r.outcome(path), r.expected(path, kind)) << r.what << ", kind " << int(kind);
            EXPECT_EQ(Mode(path), before) << r.what << " left the special file as it was";
        }
    }
}

TEST(SpecialFilesTest, ARegularFileReadsWholeOrRefusedOverALimit) {
    TempDir dir;
    const std::string path = dir / "rules.dat";
    platform::test::WriteFile(path, "0123456789");
    // The same checks run through a symbolic link, so a link to a regular file is followed and
    // read as the file itself.
    ASSERT_EQ(symlink(path.c_str(), (dir / "link.dat").c_str()), 0);
    for (const std::string& p : {path, dir / "link.dat"}) {
        fs::RegularFile file(p);
        ASSERT_TRUE(file.IsOpen()) << p;
        EXPECT_EQ(file.Size(), 10);
        EXPECT_EQ(file.ReadAll(10), std::optional<std::string>("0123456789"));
    }
    // A limit of 9 on a 10-byte file gives no content at all rather than the first 9 bytes, and
    // the error is EFBIG.
    fs::RegularFile tooLong(path);
    EXPECT_EQ(tooLong.ReadAll(9), std::nullopt);
    EXPECT_EQ(tooLong.Error(), EFBIG);
    // A missing path is reported as missing, not as a special file, with the system's text for
    // ENOENT as its reason.
    fs::RegularFile missing(dir / "none.dat");
    EXPECT_EQ(missing.State(), fs::RegularFile::Status::missing);
    EXPECT_EQ(missing.Reason(), "No such file or directory");
}

} // namespace
