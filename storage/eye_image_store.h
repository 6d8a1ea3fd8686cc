#pragma once

#include "engine/scan_record.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The eye pictures a stored examination keeps. Camera pictures and pictures replaced in the capture
// hub are taken into the temporary folder, which a reboot or a cleaner empties; a stored row must not
// point there, or its results and its report could never be shown again.
namespace oravel {

class ScanDatabase;
struct UnreadableScan;

// The folder of the program's own copies of eye pictures: "EyeImages" beside the database file.
std::string eyeImagesFolderBeside(const std::string& databasePath);

// Stores `record` as a new row and returns its id. Every eye picture of the record that lies in
// `temporaryFolder` is first copied, whole or not at all, into the EyeImages folder beside the
// database under a name no other file has (its own name, "_", a random 32-digit hexadecimal tag, its
// extension), and the row stores the copy's path; pictures elsewhere are stored as they are. A
// read-only history throws ReadOnlyHistoryError before any copy is made. A copy
// or an insert that fails throws with the reason (a copy: "Could not write ", the path, ": " and the
// system's reason); then no row is stored and no copy is left behind.
std::int64_t storeScanKeepingPictures(ScanDatabase& database, ScanRecord record,
                                      const std::string& temporaryFolder);

// The same in two halves, for a caller with other work between them: the copies of the pictures
// first, the row later. Copies that no row was stored with are removed when the object goes (or by
// discard(), to choose the thread that removes them).
class PictureCopies {
public:
    PictureCopies() = default;
    PictureCopies(PictureCopies&& other) noexcept;
    PictureCopies& operator=(PictureCopies&& other) noexcept;
    ~PictureCopies();

    // Removes the copies unless a row was stored with them.
    void discard() noexcept;
    // The copies made, each with the picture it was made of.
    const std::vector<std::pair<std::string, std::string>>& copies() const { return copies_; }

private:
    friend PictureCopies copyPicturesToKeep(ScanDatabase&, const std::optional<std::string>&,
                                            const std::optional<std::string>&, const std::string&);
    friend std::int64_t storeScanWithCopies(ScanDatabase&, ScanRecord, PictureCopies&);

    std::vector<std::pair<std::string, std::string>> copies_; // picture, its copy
    bool stored_ = false;
};

// The first half: says a read-only history before any copy, copies each of the two pictures that lies
// in `temporaryFolder` (one copy when both are the same file); a failure leaves no copy.
PictureCopies copyPicturesToKeep(ScanDatabase& database, const std::optional<std::string>& rightEyePath,
                                 const std::optional<std::string>& leftEyePath,
                                 const std::string& temporaryFolder);
// The second half: stores `record` with each picture that has a copy replaced by it and returns the
// row's id; when the insert fails the copies are removed.
std::int64_t storeScanWithCopies(ScanDatabase& database, ScanRecord record, PictureCopies& copies);

// Deletes the row the user was shown (ScanDatabase::deleteShownScan: its id, name and date), then the
// copies the program made for it that no other row stores; it never removes any other file. Returns
// the number of rows deleted: 0 when no such row exists any more. A copy that cannot be removed
// throws std::runtime_error with its path and the system's reason; the row stays deleted.
int deleteScanWithOwnPictures(ScanDatabase& database, const ScanRecord& shown);
int deleteScanWithOwnPictures(ScanDatabase& database, const UnreadableScan& shown);

// What a store killed between its copies and its row leaves behind: removes from the EyeImages
// folder the copies the program made that no row names (readable or not) and the atomic writer's
// temporaries, each last written more than `olderThan` ago (a store of another running instance may
// be in progress). Nothing is removed when the history is read-only. Returns the number removed;
// a failure of the database throws.
int removeOrphanPictureCopies(ScanDatabase& database,
                              std::chrono::seconds olderThan = std::chrono::minutes(10));

} // namespace oravel
