/*
 * Drives the extension loader against a temporary asset folder, a temporary support folder and a
 * pin table held by the fixture, so each failure can be set up without a real extension. A load
 * tries its candidate versions in turn: it unpacks the gzip asset, compares the SHA-256 with the
 * pin and only then hands the file to LOAD. The content used here is plain text, so LOAD refuses
 * it, and the tests read how far an attempt got from the error message and from the file left on
 * disk.
 */
#include <zlib.h>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "core/duckdb/duckdb_excel_extension_loader.h"
#include "project_fixture.h"

namespace fernhollow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kFakeExtension = "not really an extension binary\n";

class ExcelExtensionLoaderTest : public ProjectFixture {
protected:
    void SetUp() override {
        // The base set-up runs first because the paths below are built from the fixture's
        // directory.
        ProjectFixture::SetUp();
        environment.assetRoot = dir / "app";
        environment.applicationSupport = dir / "support";
        // The lookup reads pins at the time of the call, so a test can add or change a pin between
        // two attempts. A version without an entry gives nullopt, which the loader reports as
        // having no pin.
        environment.pinnedSha256 = [this](const std::string& version) -> std::optional<std::string> {
            const auto found = pins.find(version);
            return found == pins.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    }
    void writeAsset(const std::string& version, const std::string& content) {
        const fs::path asset = environment.assetRoot / DuckDbExcelExtensionLoader::gzAssetPath(version);
        fs::create_directories(asset.parent_path());
        gzFile out = gzopen(asset.string().c_str(), "wb");
        gzwrite(out, content.data(), static_cast<unsigned>(content.size()));
        gzclose(out);
    }
    fs::path extracted(const std::string& version) const {
        return environment.applicationSupport / "duckdb_extensions" / version / DuckDbExcelExtensionLoader::kPlatform /
               "excel.duckdb_extension";
    }
    // Turns the outcome into text: the exception's message, or "<loaded>" when nothing was thrown.
    // Other exception types pass through and fail the test.
    std::string failure() {
        try {
            DuckDbExcelExtensionLoader::ensureLoaded(manager, environment);
        } catch (const DuckDbException& error) {
            return error.what();
        }
        return "<loaded>";
    }

    ExcelExtensionEnvironment environment;
    std::map<std::string, std::string> pins;
};

TEST(ExcelExtensionCandidates, RuntimeVersionFirstThenThePackagedOne) {
    using V = std::vector<std::string>;
    EXPECT_EQ(DuckDbExcelExtensionLoader::candidateVersions(std::string("v1.4.0")), (V{"v1.4.0"}));
    // A runtime of v1.4.4 gives two candidates, its own version and then v1.4.0. A runtime of
    // v1.4.0 gives one, as the duplicate is not repeated.
    EXPECT_EQ(DuckDbExcelExtensionLoader::candidateVersions(std::string("v1.4.4")), (V{"v1.4.4", "v1.4.0"}));
    EXPECT_EQ(DuckDbExcelExtensionLoader::candidateVersions(std::nullopt), (V{"v1.4.0"}));
}

TEST_F(ExcelExtensionLoaderTest, MissingAssetsAreListedPerCandidate) {
    const std::string message = failure();
    EXPECT_THAT(message, ::testing::StartsWith("Could not load the bundled DuckDB excel extension.\n"
                                               "DuckDB runtime version: v1.4.4\nPlatform: linux_amd64\nAttempts:\n"));
    EXPECT_THAT(message, HasSubstr("  - assets/duckdb_extensions/v1.4.4/linux_amd64/excel.duckdb_extension.gz "
                                   "(asset not found / extract failed: "));
    EXPECT_THAT(message, HasSubstr("  - assets/duckdb_extensions/v1.4.0/linux_amd64/excel.duckdb_extension.gz "
                                   "(asset not found / extract failed: "));
    EXPECT_THAT(message, HasSubstr("\nLast error: "));
    EXPECT_FALSE(manager.excelExtensionLoaded());
}

TEST_F(ExcelExtensionLoaderTest, UnpinnedOrAlteredFilesAreNeverLoaded) {
    writeAsset("v1.4.4", kFakeExtension);
    EXPECT_THAT(failure(), HasSubstr("v1.4.4/linux_amd64/excel.duckdb_extension.gz (checksum check failed: no pinned"));
    // The unpacked file is on disk although the check failed, so unpacking comes before the
    // checksum and a refused file stays there.
    EXPECT_EQ(readFile(extracted("v1.4.4")), kFakeExtension);

    // The pin is taken from the copy just unpacked, which makes those bytes the genuine ones for
    // the next attempt.
    pins["v1.4.4"] = DuckDbExcelExtensionLoader::fileSha256(extracted("v1.4.4"));
    writeFile(extracted("v1.4.4"), "tampered");
    // The altered copy is replaced from the asset; the genuine bytes reach LOAD, which DuckDB refuses.
    const std::string message = failure();
    EXPECT_THAT(message, HasSubstr("v1.4.4/linux_amd64/excel.duckdb_extension.gz (LOAD failed: "));
    EXPECT_EQ(readFile(extracted("v1.4.4")), kFakeExtension);
    pins["v1.4.4"] = std::string(64, '0');
    EXPECT_THAT(failure(), HasSubstr("(checksum check failed: SHA-256 mismatch"));
}

// An empty file at the target must not count as already unpacked. Only v1.4.0 has an asset here,
// so the attempt for v1.4.4 fails first and the loader still goes on to the second candidate.
TEST_F(ExcelExtensionLoaderTest, EmptyExtractedFileIsRewritten) {
    writeAsset("v1.4.0", kFakeExtension);
    fs::create_directories(extracted("v1.4.0").parent_path());
    writeFile(extracted("v1.4.0"), "");
    failure();
    EXPECT_EQ(readFile(extracted("v1.4.0")), kFakeExtension);
}

TEST_F(ExcelExtensionLoaderTest, LoadedFlagSkipsEverythingUntilClose) {
    // Sets the flag without loading anything. No asset exists in this test, so the "<loaded>"
    // below can only come from the flag.
    manager.markExcelExtensionLoaded();
    EXPECT_EQ(failure(), "<loaded>");
    EXPECT_FALSE(fs::exists(environment.applicationSupport));  // no SQL, no files
    manager.closeProject();
    // Closing clears the flag, because an extension is loaded into one database instance and the
    // next one starts without it.
    EXPECT_FALSE(manager.excelExtensionLoaded());
    EXPECT_EQ(failure(), "Cannot load excel extension: no DuckDB project is open.");
    manager.openProject(path);
}

}  // namespace
}  // namespace fernhollow::testing
