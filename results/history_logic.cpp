/*
 * Turns stored scan rows into what the history screen shows: date texts, a sex value, the person
 * handed to the results screen, the statistics counts, the card subtitle, the eye row, the
 * empty-list texts and the count texts. Each function is free, keeps no state, and depends only on
 * its arguments and the localized texts passed in.
 */
#include "results/history_logic.h"

#include "reports/date_format.h"
#include "results/stored_text.h"

#include <chrono>
#include <string>
#include <unordered_set>

namespace oravel {

QString formatHistoryDate(LocalDateTime date, std::string_view pattern) {
    return QString::fromStdString(formatDatePattern(date, pattern));
}

Sex sexOfStoredText(std::string_view storedSex) {
    // Lower-cased through Qt, so "MALE" and "Male" are male too; "m", an empty text or any other
    // spelling falls to female.
    const QString lower = QString::fromUtf8(storedSex.data(), qsizetype(storedSex.size())).toLower();
    return lower == QLatin1String("male") ? Sex::male : Sex::female;
}

Person personOfScan(const ScanRecord& scan) {
    // An absent complaints text stays absent rather than becoming an empty one.
    std::optional<std::string> complaints;
    if (scan.complaints)
        complaints = shortenedStoredText(*scan.complaints);
    return Person{shortenedStoredText(scan.patient_name, kShownStoredNameLength),
                  sexOfStoredText(scan.patient_sex), scan.patient_age, std::move(complaints)};
}

HistoryCounts countHistory(const std::vector<ScanRecord>& scans, LocalDateTime now) {
    // Seven days as 168 hours back from `now`; the comparison below is strict, so a scan dated
    // exactly at weekAgo is not counted.
    const LocalDateTime weekAgo = now - std::chrono::hours(7 * 24);
    HistoryCounts counts;
    counts.totalScans = int(scans.size());
    // The views point into the rows' own patient_name strings, which outlive the set because it
    // never leaves this function.
    std::unordered_set<std::string_view> names;
    names.reserve(scans.size());
    for (const ScanRecord& scan : scans) {
        if (scan.scan_date > weekAgo)
            ++counts.thisWeek;
        names.insert(scan.patient_name);
    }
    counts.patients = int(names.size());
    return counts;
}

QString historyCardSubtitle(const ScanRecord& scan, const l10n::AppLocalizations& texts) {
    return QString::number(scan.patient_age) + QLatin1Char(' ') + texts.years() + QStringLiteral(" • ") +
           formatHistoryDate(scan.scan_date, kHistoryCardDatePattern);
}

QString historyEyeText(const ScanRecord& scan, const l10n::AppLocalizations& texts) {
    QString text;
    // Order is fixed: right eye first. Both paths give "OD + OS", only the left path gives "OS",
    // neither gives an empty text.
    if (scan.right_eye_path)
        text += texts.od();
    if (scan.right_eye_path && scan.left_eye_path)
        text += QStringLiteral(" + ");
    if (scan.left_eye_path)
        text += texts.os();
    return text;
}

HistoryEmptyTexts historyEmptyTexts(const std::optional<QString>& unreadableFolder,
                                    const l10n::AppLocalizations& texts) {
    if (unreadableFolder)
        return {texts.historyCannotBeRead(), texts.historyNeedsWritableFolder(*unreadableFolder)};
    return {texts.noScansYet(), texts.completedScansAppearHere()};
}

QString historyCountText(int count, const std::optional<QString>& unreadableFolder) {
    // The dash replaces every count, zero included, as long as a folder is named.
    return unreadableFolder ? QStringLiteral("–") : QString::number(count);
}

} // namespace oravel
