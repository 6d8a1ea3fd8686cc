#pragma once

#include "engine/scan_record.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The eye pictures a stored examination keeps. Camera pictures and pictures replaced in the capture
// hub are taken into the temporary folder, which a reboot or a cleaner empties; a stored row must not
// point there, or its results and its report could never be shown again.
namespace oravel {

class RunFolder;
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
// first, the row later. Until the row is stored the copies lie in a folder of this store's own in
// the EyeImages folder (".pending-" and 32 hexadecimal digits, a RunFolder locked while the store
// runs), and only the transaction that stores the row moves them to their names beside it. Copies
// that no row was stored with are removed when the object goes (or by discard(), to choose the
// thread that removes them); a store that never finished (its process killed) leaves nothing but
// its pending folder, which removeUnfinishedPictureStores takes away.
class PictureCopies {
public:
    PictureCopies();
    PictureCopies(PictureCopies&& other) noexcept;
    PictureCopies& operator=(PictureCopies&& other) noexcept;
    ~PictureCopies();

    // Removes the copies unless a row was stored with them.
    void discard() noexcept;

private:
    friend PictureCopies copyPicturesToKeep(ScanDatabase&, const std::optional<std::string>&,
                                            const std::optional<std::string>&, const std::string&);
    friend std::int64_t storeScanWithCopies(ScanDatabase&, ScanRecord, PictureCopies&);

    struct Copy {
        std::string picture; // the picture in the temporary folder
        std::string pending; // the copy in the pending folder
        std::string kept;    // the name the row stores, beside the database
    };
    std::vector<Copy> copies_;
    std::unique_ptr<RunFolder> pending_;
    bool stored_ = false;
};

// The first half: says a read-only history before any copy, copies each of the two pictures that lies
// in `temporaryFolder` (one copy when both are the same file); a failure leaves no copy.
PictureCopies copyPicturesToKeep(ScanDatabase& database, const std::optional<std::string>& rightEyePath,
                                 const std::optional<std::string>& leftEyePath,
                                 const std::string& temporaryFolder);
// The second half: stores `record` with each picture that has a copy replaced by it and returns the
// row's id. The copies take their names in the row's own transaction, before it commits: a copy under
// its name without a row is possible (the process killed between the two), a row without its copies
// is not. When the insert fails the copies are removed.
std::int64_t storeScanWithCopies(ScanDatabase& database, ScanRecord record, PictureCopies& copies);

// Deletes the row the user was shown (ScanDatabase::deleteShownScan: its id, name and date), then the
// copies the program made for it that no other row stores; it never removes any other file. Returns
// the number of rows deleted: 0 when no such row exists any more. A copy that cannot be removed
// throws std::runtime_error with its path and the system's reason; the row stays deleted.
int deleteScanWithOwnPictures(ScanDatabase& database, const ScanRecord& shown);
int deleteScanWithOwnPictures(ScanDatabase& database, const UnreadableScan& shown);

// The start's cleaning beside the history at `databasePath`: removes the pending folders in its
// EyeImages folder whose store's process has gone, with the copies in them. Those copies were never
// named by any row of any history, since a copy leaves its pending folder before its row is stored;
// every other file stays, a copy that no row of the history at hand names included (that history
// may be an older backup, and a newer one name it). Returns the number of folders removed.
int removeUnfinishedPictureStores(const std::string& databasePath);

} // namespace oravel
