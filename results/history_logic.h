#pragma once

#include "engine/person.h"
#include "engine/record_enums.h"
#include "engine/scan_record.h"
#include "l10n/app_localizations.h"
#include "storage/scan_database.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// What the history screen shows of its rows, apart from the widgets that draw it.
namespace oravel {

// The history's three date patterns, with English month names whatever the interface language.
inline constexpr std::string_view kHistoryCardDatePattern = "MMM dd, yyyy HH:mm";
inline constexpr std::string_view kHistorySheetDatePattern = "MMMM dd, yyyy HH:mm";
inline constexpr std::string_view kDeleteQuestionDatePattern = "MMM dd, yyyy";

QString formatHistoryDate(LocalDateTime date, std::string_view pattern);

// A stored sex text as a value: exactly "male" after lower-casing is male, every other text female.
Sex sexOfStoredText(std::string_view storedSex);

// The person a stored row was taken from, as the stored results show it: the name shortened as
// shownStoredName shortens it, the complaints as shownStoredText does.
Person personOfScan(const ScanRecord& scan);

struct HistoryCounts {
    int totalScans = 0;
    // Rows dated strictly later than seven times 24 hours before `now`.
    int thisWeek = 0;
    // Different patient_name texts, compared exactly (case, blanks and accents count).
    int patients = 0;

    bool operator==(const HistoryCounts&) const = default;
};

HistoryCounts countHistory(const std::vector<ScanRecord>& scans, LocalDateTime now);

// The card's second line: "45 years • Mar 05, 2026 14:07".
QString historyCardSubtitle(const ScanRecord& scan, const l10n::AppLocalizations& texts);

// The details sheet's eye row: "OD + OS", "OD", "OS" or "" by the stored paths.
QString historyEyeText(const ScanRecord& scan, const l10n::AppLocalizations& texts);

// The folder of a history that cannot be read where it lies, when the failure is that one
// (HistoryNeedsWritableFolderError); nothing for any other failure.
inline std::optional<QString> folderOfUnreadableHistory(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HistoryNeedsWritableFolderError& e) {
        return QString::fromStdString(e.folder());
    } catch (...) {
    }
    return std::nullopt;
}

// What the history shows where its list would be when it has no row to show: "No scans yet", or,
// for a history that cannot be read in its folder, that it cannot be read and why; such a history is
// never shown as an empty one.
struct HistoryEmptyTexts {
    QString title;
    QString text;
};
HistoryEmptyTexts historyEmptyTexts(const std::optional<QString>& unreadableFolder,
                                    const l10n::AppLocalizations& texts);

// A count of the statistics panel: the number, or a dash while the history cannot be read.
QString historyCountText(int count, const std::optional<QString>& unreadableFolder);

// Numbers the loads of one list so that only the newest may change it: a load that ends after a
// newer one has started is dropped. The counter is shared with the worker threads, which can skip a
// query nobody waits for any more.
class LatestLoad {
public:
    // A new load; every earlier one becomes stale.
    int begin() { return ++*latest_; }
    bool isLatest(int ticket) const { return latest_->load() == ticket; }
    int current() const { return latest_->load(); }
    // For a worker: whether the load `ticket` is still the newest.
    std::function<bool()> stillWanted(int ticket) const {
        return [latest = latest_, ticket] { return latest->load() == ticket; };
    }

private:
    std::shared_ptr<std::atomic<int>> latest_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace oravel
