#pragma once

#include "engine/scan_record.h"

#include <chrono>
#include <cstdint>
#include <string>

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
