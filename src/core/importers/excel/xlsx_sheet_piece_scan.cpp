#include "core/importers/excel/xlsx_sheet_piece_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/importers/excel/xlsx_row_assembler.h"
#include "core/importers/excel/xlsx_sheet_scanner.h"
#include "core/importers/excel/xml_event_reader.h"
#include "core/utils/usable_cores.h"

namespace fernhollow {

namespace {

// A run of whole rows of the part's text, and what scanning it gave. The cells' strings keep
// their buffers from piece to piece.
struct SheetPiece {
    // open: the text ended with the scanner wanting more (the part cut short, or inflating failed);
    // moot: the rows before it ended otherwise, so it has no use.
    enum class End { open, betweenRows, sheetEnd, unusual, refused, moot };

    long long seq = -1;
    std::string xml;
    bool last = false;        // runs to the part's end, or to where inflating failed
    bool unscanned = false;   // left to the general reader as it is
    std::exception_ptr error;  // inflating failed after the text; or the scanning failed
    bool scanned = false;
    End end = End::open;
    std::string refusal;
    long long lastRow = -1;  // the row the scanning ended in
    std::vector<long long> rows;
    // Each row's cells, swapped in from the scanning and out to the sink: the vectors and the
    // cells' strings keep their buffers, going round.
    std::vector<std::vector<XlsxCell>> rowCells;

    void reset(long long sequence) {
        seq = sequence;
        xml.clear();
        last = unscanned = scanned = false;
        error = nullptr;
        end = End::open;
        refusal.clear();
        lastRow = -1;
        rows.clear();
    }

    void addRow(long long row, std::vector<XlsxCell>& cells) {
        if (rows.size() == rowCells.size()) rowCells.emplace_back();
        rowCells[rows.size()].swap(cells);
        rows.push_back(row);
    }
};

// Where a row tag starts in `text` at or after `from`; npos when none does, or when the one found
// ends the text before the character that tells "<row>" from "<rows".
std::size_t rowTagStart(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find("<row", from); at != std::string_view::npos; at = text.find("<row", at + 1)) {
        if (at + 4 == text.size()) return std::string_view::npos;
        const char next = text[at + 4];
        if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r') return at;
    }
    return std::string_view::npos;
}

class PieceScan {
public:
    PieceScan(const XlsxArchive& archive, const std::string& sheetPath, const XlsxCellStyles& styles, bool date1904,
              std::size_t pieceBytes)
        : archive_(archive),
          sheetPath_(sheetPath),
          styles_(styles),
          date1904_(date1904),
          pieceBytes_(std::max<std::size_t>(pieceBytes, 1)),
          mostWorkers_(std::clamp(usableCores(), 2u, 5u) - 1),
          pieces_(2 * mostWorkers_ + 2) {}

    ~PieceScan() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            changed_.notify_all();
        }
        if (cutting_.joinable()) cutting_.join();
        for (std::thread& worker : workers_) worker.join();
    }

    std::optional<long long> run(const XlsxSheetReader::RowSink& onRow) {
        // The first worker before the cutting, so that a thread the system will not start fails
        // the reading here; more start as pieces wait, when the system lets them.
        workers_.emplace_back([this] { work(); });
        cutting_ = std::thread([this] { cut(); });
        long long handedOver = 0;
        std::vector<XlsxCell> cells;
        for (long long seq = 0;; ++seq) {
            SheetPiece* piece = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return queued_ > seq && pieceOf(seq).scanned; });
                piece = &pieceOf(seq);
            }
            for (std::size_t r = 0; r < piece->rows.size(); ++r) {
                cells.swap(piece->rowCells[r]);
                ++handedOver;
                if (!onRow(piece->rows[r], cells)) return std::nullopt;
            }
            switch (piece->end) {
                case SheetPiece::End::betweenRows:
                    break;
                case SheetPiece::End::sheetEnd:
                    return std::nullopt;
                case SheetPiece::End::refused:
                    throw std::runtime_error(piece->refusal);
                case SheetPiece::End::open:
                    if (piece->error) std::rethrow_exception(piece->error);
                    return handedOver;  // the part ended before </sheetData>: the general reader says how
                case SheetPiece::End::unusual:
                case SheetPiece::End::moot:
                    return handedOver;
            }
            std::lock_guard lock(mutex_);
            rowBeforeDelivered_ = piece->lastRow;
            delivered_ = seq + 1;
            changed_.notify_all();
        }
    }

private:
    SheetPiece& pieceOf(long long seq) { return pieces_[static_cast<std::size_t>(seq) % pieces_.size()]; }

    // The cutting thread: what precedes <sheetData> goes through the general reader, which finds
    // the element's start; the rest is cut into pieces.
    void cut() {
        enum class Phase { prologue, cutting, unusual } phase = Phase::prologue;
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
        std::exception_ptr error;
        try {
            archive_.streamEntryAhead(sheetPath_, [&](std::string_view chunk) {
                if (phase == Phase::cutting) return add(chunk);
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
                phase = Phase::cutting;
                return add(chunk.substr(static_cast<std::size_t>(at)));
            });
        } catch (...) {
            error = std::current_exception();
        }
        if (ended_ || stopped_) return;  // the last piece is queued, or the sink is done
        if (!current_ && !(current_ = take(nextSeq_++))) return;
        // Before <sheetData> the general reader reads it all (and meets the same failure).
        current_->unscanned = phase != Phase::cutting;
        current_->error = error;
        queue(true);
    }

    // The next piece to fill, once the sink is done with the one that used its place; none once
    // the scanning stopped.
    SheetPiece* take(long long seq) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || seq - static_cast<long long>(pieces_.size()) < delivered_; });
        if (stopped_) return nullptr;
        SheetPiece& piece = pieceOf(seq);
        piece.reset(seq);
        return &piece;
    }

    // The text after <sheetData>, a chunk at a time, cut at the first row start past pieceBytes.
    bool add(std::string_view chunk) {
        if (!current_ && !(current_ = take(nextSeq_++))) return false;
        current_->xml.append(chunk);
        for (;;) {
            std::string& xml = current_->xml;
            if (xml.size() <= pieceBytes_) return true;
            const std::size_t from = std::max(searchFrom_, pieceBytes_);
            const std::size_t at = rowTagStart(xml, from);
            if (at == std::string::npos) {
                searchFrom_ = std::max(from, xml.size() >= 4 ? xml.size() - 4 : 0);
                // What follows the rows (hyperlinks, merged cells) is no concern of the scanning.
                const std::size_t sheetEnd = xml.find("</sheetData", sheetEndFrom_);
                sheetEndFrom_ = xml.size() >= 11 ? xml.size() - 11 : 0;
                if (sheetEnd != std::string::npos) {
                    queue(true);
                    return false;
                }
                if (xml.size() <= pieceBytes_ + XlsxSheetPieceScan::kMostPieceGrowth) return true;
                xml.clear();
                current_->unscanned = true;
                queue(true);
                return false;
            }
            SheetPiece* next = take(nextSeq_++);
            if (!next) return false;
            next->xml.assign(xml, at);
            xml.resize(at);
            searchFrom_ = sheetEndFrom_ = 0;
            queue(false);
            current_ = next;
        }
    }

    // The piece being filled goes to the scanning; a worker more is started while there are
    // pieces waiting and fewer workers than the most.
    void queue(bool last) {
        current_->last = last;
        {
            std::lock_guard lock(mutex_);
            queued_ = current_->seq + 1;
            ended_ = last;
            changed_.notify_all();
        }
        current_ = nullptr;
        if (workers_.size() < mostWorkers_ && static_cast<long long>(workers_.size()) < queued_) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // The workers there are scan every piece.
            }
        }
    }

    void work() {
        for (;;) {
            SheetPiece* piece = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopped_ || taken_ < queued_ || ended_; });
                if (stopped_ || taken_ == queued_) return;
                piece = &pieceOf(taken_++);
            }
            try {
                scan(*piece);
            } catch (...) {
                piece->error = std::current_exception();
                piece->end = SheetPiece::End::open;
            }
            std::lock_guard lock(mutex_);
            piece->scanned = true;
            changed_.notify_all();
        }
    }

    void scan(SheetPiece& piece) {
        if (piece.unscanned) {
            piece.end = piece.error ? SheetPiece::End::open : SheetPiece::End::unusual;
            return;
        }
        XlsxRowAssembler rows(sheetPath_, styles_, date1904_);
        bool moot = false;
        if (piece.seq > 0) {
            rows.askRowBefore([&]() -> std::optional<long long> {
                const auto before = rowBefore(piece.seq);
                moot = !before;
                return before;
            });
        }
        const XlsxSheetReader::RowSink sink = [&](long long row, std::vector<XlsxCell>& cells) {
            piece.addRow(row, cells);
            return !stopped_.load(std::memory_order_relaxed);
        };
        XlsxSheetScanner scanner(rows, sink);
        switch (scanner.feed(piece.xml)) {
            case XlsxSheetScanner::Outcome::more:
                piece.end = piece.last            ? SheetPiece::End::open
                            : scanner.betweenRows() ? SheetPiece::End::betweenRows
                                                    : SheetPiece::End::unusual;
                break;
            case XlsxSheetScanner::Outcome::done:
                piece.end = SheetPiece::End::sheetEnd;
                break;
            case XlsxSheetScanner::Outcome::stopped:
                piece.end = SheetPiece::End::moot;
                break;
            case XlsxSheetScanner::Outcome::unusual:
                piece.end = SheetPiece::End::unusual;
                break;
            case XlsxSheetScanner::Outcome::refused:
                piece.end = moot ? SheetPiece::End::moot : SheetPiece::End::refused;
                piece.refusal = rows.refusal();
                break;
        }
        piece.lastRow = rows.row();
    }

    // The row the piece before `seq` ended in, once it is scanned; none when it ended otherwise
    // than between rows (this piece is then of no use) or the scanning stopped.
    std::optional<long long> rowBefore(long long seq) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || delivered_ >= seq || pieceOf(seq - 1).scanned; });
        if (stopped_) return std::nullopt;
        if (delivered_ >= seq) return rowBeforeDelivered_;
        const SheetPiece& before = pieceOf(seq - 1);
        if (before.end != SheetPiece::End::betweenRows) return std::nullopt;
        return before.lastRow;
    }

    const XlsxArchive& archive_;
    const std::string& sheetPath_;
    const XlsxCellStyles& styles_;
    const bool date1904_;
    const std::size_t pieceBytes_;
    const unsigned mostWorkers_;
    std::vector<SheetPiece> pieces_;  // piece `seq` in place seq % size

    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> stopped_ = false;  // the sink is done: everyone leaves
    long long queued_ = 0;               // pieces handed to the scanning
    bool ended_ = false;                 // the last piece is among them
    long long taken_ = 0;                // pieces a worker took
    long long delivered_ = 0;            // pieces whose rows the sink had
    long long rowBeforeDelivered_ = -1;  // the row the last of them ended in

    std::thread cutting_;
    std::vector<std::thread> workers_;  // the first started by run, the others by the cutting thread
    // The cutting thread's.
    SheetPiece* current_ = nullptr;
    long long nextSeq_ = 0;
    std::size_t searchFrom_ = 0;    // where the current piece's next row start may be
    std::size_t sheetEndFrom_ = 0;  // and its </sheetData>
};

}  // namespace

std::optional<long long> XlsxSheetPieceScan::run(const XlsxArchive& archive, const std::string& sheetPath,
                                                 const XlsxCellStyles& styles, bool date1904,
                                                 const XlsxSheetReader::RowSink& onRow, std::size_t pieceBytes) {
    PieceScan scan(archive, sheetPath, styles, date1904, pieceBytes);
    return scan.run(onRow);
}

}  // namespace fernhollow
