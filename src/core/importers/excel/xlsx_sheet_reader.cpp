#include "core/importers/excel/xlsx_sheet_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/importers/excel/xlsx_row_assembler.h"
#include "core/importers/excel/xlsx_sheet_scanner.h"
#include "core/importers/excel/xml_event_reader.h"
#include "core/utils/civil_date.h"

namespace fernhollow {

namespace {

using Attribute = XmlEventReader::Attribute;

// The digits of a non-negative value, zero-padded to the width (as printf's %0*lld).
void appendPaddedNumber(std::string& out, long long value, int width) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    for (auto count = written.ptr - digits; count < width; ++count) out += '0';
    out.append(digits, written.ptr);
}

}  // namespace

std::string excelColumnLetter(int index) {
    std::string out;
    long long m = static_cast<long long>(index) + 1;
    while (m > 0) {
        const long long r = (m - 1) % 26;
        out.insert(out.begin(), static_cast<char>('A' + r));
        m = (m - r) / 26;
    }
    return out;
}

int XlsxSheetReader::columnOfReference(std::string_view reference) {
    long long column = 0;
    std::size_t i = 0;
    for (; i < reference.size(); ++i) {
        char c = reference[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        column = column * 26 + (c - 'A' + 1);
        if (column > 16384) return -1;
    }
    if (i == 0 || i == reference.size()) return -1;
    for (std::size_t k = i; k < reference.size(); ++k) {
        if (reference[k] < '0' || reference[k] > '9') return -1;
    }
    return static_cast<int>(column - 1);
}

std::optional<std::string> XlsxSheetReader::serialToIsoText(double serial, XlsxCellStyles::Kind kind, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 3000000) return std::nullopt;
    // Milliseconds since the system's day 0, rounded as the workbook shows them.
    const long long totalMs = std::llround(serial * 86400000.0);
    const long long days = totalMs / 86400000;
    const long long msOfDay = totalMs % 86400000;
    const int ms = static_cast<int>(msOfDay % 1000);
    const int seconds = static_cast<int>(msOfDay / 1000);
    std::string out;
    const auto appendTime = [&](long long hours) {
        appendPaddedNumber(out, hours, 2);
        out += ':';
        appendPaddedNumber(out, seconds / 60 % 60, 2);
        out += ':';
        appendPaddedNumber(out, seconds % 60, 2);
        if (ms) {
            out += '.';
            appendPaddedNumber(out, ms, 3);
        }
    };
    if (kind == XlsxCellStyles::Kind::time) {
        // A duration ([h]:mm:ss) of a day or more: its hours, not a date near day 0.
        appendTime(serial < 1 ? seconds / 3600 : totalMs / 3600000);
        return out;
    }
    // Day 0 is 1899-12-30 (1904-01-01 in the 1904 system): days before 1970-01-01.
    const long long epochOffset = date1904 ? 24107 : 25569;
    const CivilDate civil = civilFromDays(days - epochOffset);
    appendPaddedNumber(out, static_cast<long long>(civil.year), 4);
    out += '-';
    appendPaddedNumber(out, civil.month, 2);
    out += '-';
    appendPaddedNumber(out, civil.day, 2);
    if (kind == XlsxCellStyles::Kind::date && msOfDay == 0) return out;
    out += ' ';
    appendTime(seconds / 3600);
    return out;
}

namespace {

// The sheet read by the scanner. None when it read the sheet to its end (or the sink stopped it);
// else the rows it handed over before it met what it leaves to the general reader, which then
// reads the part from its start.
std::optional<long long> scanSheet(const XlsxArchive& archive, const std::string& sheetPath, const XlsxCellStyles& styles,
                                   bool date1904, const XlsxSheetReader::RowSink& onRow) {
    XlsxRowAssembler rows(sheetPath, styles, date1904);
    XlsxSheetScanner scanner(rows, onRow);
    enum class Phase { prologue, scanning, finished, unusual } phase = Phase::prologue;
    // What precedes <sheetData> goes through the general reader, which finds the element's start.
    long long sheetDataEnd = -1;
    XmlEventReader* prologue = nullptr;
    XmlEventReader reader({[&](std::string_view name, const XmlEventReader::Attribute*, std::size_t) {
                               if (name != "sheetData") return;
                               sheetDataEnd = prologue->offsetAfterEvent();
                               prologue->stop();
                           },
                           {},
                           {}});
    prologue = &reader;
    long long before = 0;  // bytes of the chunks before this one
    std::string refusal;
    archive.streamEntryAhead(sheetPath, [&](std::string_view chunk) {
        std::string_view rest = chunk;
        if (phase == Phase::prologue) {
            try {
                reader.feed(chunk);
            } catch (const std::exception&) {
                phase = Phase::unusual;
                return false;
            }
            if (!reader.stopped()) {
                before += static_cast<long long>(chunk.size());
                return true;
            }
            const long long at = sheetDataEnd - before;
            // A DOCTYPE may declare attributes and entities; <sheetData/> holds no rows.
            if (reader.sawDoctype() || at < 2 || at > static_cast<long long>(chunk.size()) ||
                chunk[static_cast<std::size_t>(at - 2)] == '/') {
                phase = Phase::unusual;
                return false;
            }
            rest = chunk.substr(static_cast<std::size_t>(at));
            phase = Phase::scanning;
        }
        switch (scanner.feed(rest)) {
            case XlsxSheetScanner::Outcome::more:
                return true;
            case XlsxSheetScanner::Outcome::refused:
                refusal = rows.refusal();
                [[fallthrough]];
            case XlsxSheetScanner::Outcome::done:
            case XlsxSheetScanner::Outcome::stopped:
                phase = Phase::finished;
                return false;
            case XlsxSheetScanner::Outcome::unusual:
                break;
        }
        phase = Phase::unusual;
        return false;
    });
    if (!refusal.empty()) throw std::runtime_error(refusal);
    if (phase == Phase::finished) return std::nullopt;
    // Unusual, or the part ended before </sheetData>: the general reader says how.
    return scanner.rowsHandedOver();
}

// Rows scanned on a thread of their own, handed to the reading thread in blocks through a fixed
// set of blocks that go back and forth: the scanning and what the reader does with the rows
// overlap, and memory holds those blocks only. The cells' strings keep their buffers from row to
// row. Enough blocks to carry the scanning on while the reader waits out a burst of its own (an
// import's appender flushing).
class ScannedRowBlocks {
public:
    struct Block {
        std::vector<long long> rows;
        std::vector<std::size_t> ends;  // one past each row's last cell
        std::vector<XlsxCell> cells;
        std::size_t used = 0;  // cells written
    };
    static constexpr std::size_t kBlockRows = 512;
    static constexpr std::size_t kBlocks = 32;

    ScannedRowBlocks() {
        for (Block& block : blocks_) free_.push_back(&block);
    }

    // The scanning thread's row; false once the reader wants no more.
    bool add(long long row, std::vector<XlsxCell>& cells) {
        if (!filling_) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
            if (stopped_) return false;
            filling_ = free_.front();
            free_.pop_front();
        }
        Block& block = *filling_;
        for (XlsxCell& cell : cells) {
            if (block.used == block.cells.size()) block.cells.emplace_back();
            XlsxCell& slot = block.cells[block.used++];
            slot.column = cell.column;
            slot.sharedIndex = cell.sharedIndex;
            slot.kind = cell.kind;
            slot.text.swap(cell.text);
        }
        block.rows.push_back(row);
        block.ends.push_back(block.used);
        if (block.rows.size() == kBlockRows) hand();
        return !stopped_.load(std::memory_order_relaxed);  // no lock per row
    }

    // The scanning thread is done: what the scanning answered, or how it failed.
    void finish(std::optional<long long> handedOver, std::exception_ptr error) {
        if (filling_ && !filling_->rows.empty()) hand();
        std::lock_guard lock(mutex_);
        handedOver_ = handedOver;
        error_ = std::move(error);
        ended_ = true;
        changed_.notify_all();
    }

    // The reading thread's next block, none after the last; the one before goes back.
    Block* next() {
        std::unique_lock lock(mutex_);
        if (taken_) {
            taken_->rows.clear();
            taken_->ends.clear();
            taken_->used = 0;
            free_.push_back(taken_);
            taken_ = nullptr;
            changed_.notify_all();
        }
        changed_.wait(lock, [&] { return ended_ || !filled_.empty(); });
        if (filled_.empty()) return nullptr;
        taken_ = filled_.front();
        filled_.pop_front();
        return taken_;
    }

    // The reader wants no more rows.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    // After the last block: the scanning's answer, or its failure thrown.
    std::optional<long long> outcome() const {
        if (error_) std::rethrow_exception(error_);
        return handedOver_;
    }

private:
    void hand() {
        std::lock_guard lock(mutex_);
        filled_.push_back(filling_);
        filling_ = nullptr;
        changed_.notify_all();
    }

    std::array<Block, kBlocks> blocks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block*> free_;
    std::deque<Block*> filled_;
    Block* filling_ = nullptr;  // the scanning thread's
    Block* taken_ = nullptr;    // the reading thread's
    std::atomic<bool> stopped_ = false;
    bool ended_ = false;
    std::optional<long long> handedOver_;
    std::exception_ptr error_;
};

}  // namespace

void XlsxSheetReader::stream(const XlsxArchive& archive, const std::string& sheetPath, const XlsxCellStyles& styles,
                             bool date1904, const RowSink& onRow) {
    ScannedRowBlocks blocks;
    std::thread scanning([&] {
        std::optional<long long> handedOver;
        std::exception_ptr error;
        try {
            handedOver = scanSheet(archive, sheetPath, styles, date1904,
                                   [&](long long row, std::vector<XlsxCell>& cells) { return blocks.add(row, cells); });
        } catch (...) {
            error = std::current_exception();
        }
        blocks.finish(handedOver, std::move(error));
    });
    struct Joined {
        ScannedRowBlocks& blocks;
        std::thread& scanning;
        ~Joined() {
            blocks.stop();
            scanning.join();
        }
    } joined{blocks, scanning};
    std::vector<XlsxCell> cells;
    while (ScannedRowBlocks::Block* block = blocks.next()) {
        std::size_t k = 0;
        for (std::size_t r = 0; r < block->rows.size(); ++r) {
            cells.resize(block->ends[r] - k);
            for (XlsxCell& cell : cells) {
                const XlsxCell& from = block->cells[k];
                cell.column = from.column;
                cell.sharedIndex = from.sharedIndex;
                cell.kind = from.kind;
                cell.text.swap(block->cells[k++].text);
            }
            if (!onRow(block->rows[r], cells)) return;
        }
    }
    const auto handedOver = blocks.outcome();
    if (!handedOver) return;
    // The scanning thread is done with the archive: the general reader takes it.
    long long skipped = *handedOver;
    streamWithGeneralReader(archive, sheetPath, styles, date1904, [&](long long rowIndex, std::vector<XlsxCell>& cells) {
        if (skipped == 0) return onRow(rowIndex, cells);
        --skipped;
        return true;
    });
}

void XlsxSheetReader::streamWithGeneralReader(const XlsxArchive& archive, const std::string& sheetPath,
                                              const XlsxCellStyles& styles, bool date1904, const RowSink& onRow) {
    XlsxRowAssembler rows(sheetPath, styles, date1904);
    bool inSheetData = false, inCell = false, inValue = false, inInline = false, inInlineText = false;
    XmlEventReader* self = nullptr;
    // A row or cell beyond the largest sheet a workbook can hold: the reading stops there and the
    // part is refused once the parser is out of the way (nothing is thrown through it).
    bool refused = false;
    auto check = [&](bool accepted) {
        if (accepted) return;
        refused = true;
        self->stop();
    };

    XmlEventReader reader(
        {[&](std::string_view name, const Attribute* attrs, std::size_t count) {
             if (!inSheetData) {
                 if (name == "sheetData") inSheetData = true;
                 return;
             }
             if (name == "row") {
                 check(rows.startRow(XmlEventReader::attribute(attrs, count, "r")));
             } else if (name == "c") {
                 inCell = true;
                 check(rows.startCell(XmlEventReader::attribute(attrs, count, "r"), XmlEventReader::attribute(attrs, count, "s"),
                                      XmlEventReader::attribute(attrs, count, "t")));
             } else if (inCell) {
                 if (name == "v") inValue = true;
                 else if (name == "is") inInline = true;
                 else if (name == "t" && inInline) inInlineText = true;
             }
         },
         [&](std::string_view name) {
             if (!inSheetData) return;
             if (name == "sheetData") {
                 inSheetData = false;
                 self->stop();
             } else if (name == "row") {
                 const long long row = rows.row();
                 if (!onRow(row, rows.endRow())) self->stop();
             } else if (name == "c") {
                 rows.endCell();
                 inCell = inValue = inInline = inInlineText = false;
             } else if (inCell) {
                 if (name == "v") inValue = false;
                 else if (name == "t") inInlineText = false;
                 else if (name == "is") inInline = false;
             }
         },
         [&](std::string_view data) {
             if (inValue || inInlineText) check(rows.appendText(data));
         }});
    self = &reader;
    reader.partName = sheetPath;
    archive.streamEntry(sheetPath, [&](std::string_view chunk) {
        reader.feed(chunk);
        return !reader.stopped();
    });
    if (refused) throw std::runtime_error(rows.refusal());
    try {
        reader.feed({}, true);
    } catch (const std::exception& error) {
        // The rows before the cut are no table: importing them would be a partial success.
        throw std::runtime_error(std::string("The workbook is cut short or damaged: ") + error.what());
    }
}

}  // namespace fernhollow
