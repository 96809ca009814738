/*
 * Loads DuckDB's excel extension from a gzipped asset on disk. ensureLoaded() asks the running
 * DuckDB for its version, then takes that version and the packaged one in turn: unpack the asset
 * into the application support folder, compare its SHA-256 with the pinned one, and LOAD the file.
 * The first version to pass all three steps is marked on the gateway and ends the search. A failed
 * step is noted and the next version gets its turn; when none is left, one exception lists the
 * attempts.
 */
#include "core/duckdb/duckdb_excel_extension_loader.h"

#include <fstream>
#include <map>
#include <unistd.h>

#include <sodium.h>
#include <zlib.h>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/utils/app_paths.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using config_text::trim;

namespace fs = std::filesystem;

// Checksums of the extension files that ship as assets, per DuckDB version. A copy whose digest differs
// (tampered with in the user-writable folder, or a wrong asset) is never loaded.
const std::map<std::string, std::string>& pinnedTable() {
    static const std::map<std::string, std::string> table = {};
    return table;
}

void gunzipTo(const fs::path& asset, const fs::path& target) {
    gzFile in = gzopen(asset.string().c_str(), "rb");
    if (!in) throw std::runtime_error("cannot open " + asset.string());
    // Placed beside the target, so that the rename at the end stays within one file system and
    // replaces the name in one step.
    const fs::path partial = target.string() + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
        gzclose(in);
        throw std::runtime_error("cannot write " + partial.string());
    }
    char buffer[1 << 15];
    int read = 0;
    while ((read = gzread(in, buffer, sizeof buffer)) > 0) out.write(buffer, read);
    int errorCode = Z_OK;
    const char* error = read < 0 ? gzerror(in, &errorCode) : nullptr;
    gzclose(in);
    // Flushed before the state is read, because a write still in the buffer could fail after the
    // check.
    out.flush();
    const bool written = static_cast<bool>(out);
    out.close();
    if (read < 0 || !written) {
        fs::remove(partial);
        throw std::runtime_error(std::string("gzip decompression failed: ") + (error ? error : "write error"));
    }
    fs::rename(partial, target);  // never leaves a half-written extension behind
}

fs::path executableFolder() {
    std::error_code ec;
    // On Linux this link leads to the running program, so the assets are found whatever the
    // working folder is. The working folder serves only when the link cannot be read.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// Quotes are doubled so that one in a folder name does not end the SQL string early: /data/o'x
// becomes '/data/o''x'.
std::string sqlPathLiteral(const fs::path& path) {
    std::string text = path.string();
    std::string out = "'";
    for (char c : text) {
        if (c == '\\') c = '/';
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

}  // namespace

ExcelExtensionEnvironment DuckDbExcelExtensionLoader::defaultEnvironment() {
    // The last field stays empty, which makes ensureLoaded() take its checksums from
    // pinnedSha256().
    return ExcelExtensionEnvironment{executableFolder(), appSupportFolder(), {}};
}

std::optional<std::string> DuckDbExcelExtensionLoader::pinnedSha256(const std::string& version) {
    const auto found = pinnedTable().find(version);
    if (found == pinnedTable().end()) return std::nullopt;
    return found->second;
}

std::string DuckDbExcelExtensionLoader::fileSha256(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    char buffer[1 << 15];
    // The last, short read fails but still delivers bytes, which gcount() catches. A file of 40000
    // bytes gives 32768, then 7232 with the stream failed, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer),
                                  static_cast<unsigned long long>(in.gcount()));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        // High half first, in lower case: byte 0xA7 becomes "a7". The comparison with the pin is
        // exact, so pins must be in lower case too.
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

// A failed probe gives nullopt instead of an exception, since the packaged version can still be
// tried without it.
std::optional<std::string> DuckDbExcelExtensionLoader::probeRuntimeVersion(DuckDbManager& gateway) {
    try {
        const auto rows = gateway.query("SELECT version() AS v");
        if (rows.empty() || rows.front().empty() || isNull(rows.front().value(0))) return std::nullopt;
        const std::string version = trim(dbValueText(rows.front().value(0)));
        if (version.empty()) return std::nullopt;
        return version;
    } catch (const std::exception& error) {
        consolePrint(std::string("[excel_ext] failed to probe DuckDB version: ") + error.what());
        return std::nullopt;
    }
}

// The runtime version goes first, because DuckDB loads only extensions built for its own version.
// The packaged one follows unless it is the same, so the list has one or two entries and is not
// empty.
std::vector<std::string> DuckDbExcelExtensionLoader::candidateVersions(const std::optional<std::string>& runtime) {
    std::vector<std::string> versions;
    if (runtime && !trim(*runtime).empty()) versions.push_back(*runtime);
    if (versions.empty() || versions.front() != kPackagedVersion) versions.push_back(kPackagedVersion);
    return versions;
}

std::string DuckDbExcelExtensionLoader::gzAssetPath(const std::string& version) {
    return "assets/duckdb_extensions/" + version + "/" + kPlatform + "/excel.duckdb_extension.gz";
}

fs::path DuckDbExcelExtensionLoader::resolveExtensionFile(const std::string& version,
                                                          const ExcelExtensionEnvironment& environment) {
    const fs::path folder = environment.applicationSupport / "duckdb_extensions" / version / kPlatform;
    fs::create_directories(folder);
    const fs::path asset = environment.assetRoot / gzAssetPath(version);
    // Checked even when an unpacked copy exists, so a missing asset fails here either way.
    if (!fs::is_regular_file(asset)) throw std::runtime_error("asset missing: " + asset.string());
    const fs::path target = folder / "excel.duckdb_extension";
    std::error_code ec;
    // An existing copy is kept unless it has no bytes; whether its content is right is left to the
    // checksum in ensureLoaded().
    if (!fs::exists(target, ec) || fs::file_size(target, ec) == 0) gunzipTo(asset, target);
    return target;
}

void DuckDbExcelExtensionLoader::ensureLoaded(DuckDbManager& gateway) { ensureLoaded(gateway, defaultEnvironment()); }

void DuckDbExcelExtensionLoader::ensureLoaded(DuckDbManager& gateway, const ExcelExtensionEnvironment& environment) {
    if (gateway.excelExtensionLoaded()) return;
    if (!gateway.isOpen()) throw DuckDbException("Cannot load excel extension: no DuckDB project is open.");
    const auto runtime = probeRuntimeVersion(gateway);
    std::vector<std::string> attempts;
    std::string lastError = "none";
    const auto pinOf = [&environment](const std::string& version) {
        return environment.pinnedSha256 ? environment.pinnedSha256(version) : pinnedSha256(version);
    };
    for (const std::string& version : candidateVersions(runtime)) {
        const std::string assetPath = gzAssetPath(version);
        fs::path file;
        try {
            file = resolveExtensionFile(version, environment);
        } catch (const std::exception& error) {
            lastError = error.what();
            attempts.push_back(assetPath + " (asset not found / extract failed: " + lastError + ")");
            continue;
        }
        try {
            const auto pinned = pinOf(version);
            // A version without a pin is turned down rather than loaded unchecked.
            if (!pinned) throw std::runtime_error("no pinned SHA-256 for version " + version);
            if (fileSha256(file) != *pinned) {
                // A stale or altered copy: unpack the asset again before giving up on it.
                fs::remove(file);
                // This unpacks only because the file was just removed; a copy with content would
                // be handed back as it is. A second mismatch therefore lies with the asset itself,
                // and the version is given up.
                file = resolveExtensionFile(version, environment);
                const std::string actual = fileSha256(file);
                if (actual != *pinned) throw std::runtime_error("SHA-256 mismatch (got " + actual + ")");
            }
        } catch (const std::exception& error) {
            lastError = error.what();
            attempts.push_back(assetPath + " (checksum check failed: " + lastError + ")");
            continue;
        }
        try {
            gateway.execute("LOAD " + sqlPathLiteral(file) + ";");
        } catch (const std::exception& error) {
            lastError = error.what();
            attempts.push_back(assetPath + " (LOAD failed: " + lastError + ")");
            continue;
        }
        logInfo("[excel_ext] loaded DuckDB excel extension (version=" + version +
                     ", runtime=" + runtime.value_or("unknown") + ", path=" + file.string() + ")");
        // Set only after LOAD succeeded, so a failed call can be repeated while later calls return
        // at once.
        gateway.markExcelExtensionLoaded();
        return;
    }
    std::string message = "Could not load the bundled DuckDB excel extension.\nDuckDB runtime version: " +
                          runtime.value_or("unknown") + "\nPlatform: " + kPlatform + "\nAttempts:";
    for (const auto& attempt : attempts) message += "\n  - " + attempt;
    // The hint names the version that is running, as that is the one an extension must match, and
    // the packaged one when the probe gave nothing.
    const std::string version = runtime.value_or(kPackagedVersion);
    message += "\nPackaging hint: fetch excel.duckdb_extension.gz for DuckDB " + version + " and platform " +
               kPlatform + " from the DuckDB extension repository (https://extensions.duckdb.org/" + version + "/" +
               kPlatform + "/excel.duckdb_extension.gz), put it in assets/duckdb_extensions/" + version + "/" +
               kPlatform + "/, register that folder among the application's assets, and pin its SHA-256.";
    message += "\nLast error: " + lastError;
    throw DuckDbException(message);
}

}  // namespace fernhollow
