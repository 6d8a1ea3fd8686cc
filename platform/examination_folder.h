#pragma once

#include <QString>

// Where the pictures of the examination in progress lie: the camera's own files, the copies the
// capture screens make of them and the pictures replaced in the capture hub. They are photographs
// of a named person's eyes, so they never lie loose in the temporary folder, which every user of the
// machine may read: they go into a folder of this run's own there, readable by the owner alone, which
// is emptied when the examination is left, removed when the program ends, and removed by the next
// start when the program could not end itself (kill -9, a crash, a power cut).
namespace oravel {

// The name of each run's folder in the temporary folder, before its 32 hexadecimal digits.
inline constexpr const char* kExaminationFolderPrefix = "oravel-examination-";

// This run's folder, made (0700, held locked by this process, see RunFolder) when first asked for
// and made again when it was removed meanwhile or TMPDIR names another folder now. Throws
// std::runtime_error: "No temporary folder found" when the platform names none, else a text naming
// the folder that cannot be made and the system's reason. Any thread.
QString examinationPicturesFolder();

// Whether `path` lies directly in this run's folder.
bool isInExaminationPicturesFolder(const QString& path);

// The examination is left (the start of a new one, new scan, finish): every picture in the folder
// goes, camera pictures, the copies made of them, pictures replaced in the hub and an auto-capture
// picture whose crop failed alike; the folder stays for the next one. A stored scan keeps copies of
// its own.
void emptyExaminationPicturesFolder();

// The program ends: the folder goes with everything in it (the next picture would make a new one).
void removeExaminationPicturesFolder();

// The start's cleaning: removes the folders that earlier runs left in the temporary folder and whose
// process has gone; a folder of a running instance stays. Returns the number removed.
int removeExaminationFoldersOfEndedRuns();

} // namespace oravel
