/*
 * Expands one X-macro list of keys into the MessageKey enumeration, a table of key names and a
 * table of argument counts, all in list order, so a key's enumerator value is its index
 * everywhere. A preprocessor probe turns an optional ORAVEL_L10N_ARGS_<key> define into that key's
 * argument count. Both the tables and the accessor generators in AppLocalizations read that count.
 * The constexpr helpers convert between keys, indices and names and bound every lookup by
 * kMessageCount. Two static_asserts tie the list length and the number of keys with arguments to
 * fixed totals.
 */
#pragma once

// Every localized text of the program is named by one key. The key list below is the single
// source for the MessageKey enumeration, the AppLocalizations operations and the completeness
// check of every language table, so adding a message means adding one line here and one entry
// in each l10n/texts_<code>.cpp.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// 97 messages: home screen, disclaimer and title-bar dialogs.
#define ORAVEL_MESSAGES_SHELL(X)                                                                             \
    X(appTitleEyeCapture)                                                                                    \
    X(viewHistory)                                                                                           \
    X(startNewAnalysis)                                                                                      \
    X(viewResearchDisclaimer)                                                                                \
    X(acknowledgeResearchTool)                                                                               \
    X(appForResearchOnly)                                                                                    \
    X(researchEducationalTool)                                                                               \
    X(notAMedicalDevice)                                                                                     \
    X(notForClinicalDiagnosis)                                                                               \
    X(alwaysConsultProfessionals)                                                                            \
    X(resultsAreResearchObservations)                                                                        \
    X(iUnderstand)                                                                                           \
    X(researchEdition)                                                                                       \
    X(protocolAnalysis)                                                                                      \
    X(basedOnProtocol)                                                                                       \
    X(helpAndUserGuide)                                                                                      \
    X(quickStart)                                                                                            \
    X(gettingStarted)                                                                                        \
    X(connectYourIriscope)                                                                                   \
    X(connectDinoLiteOrIriscope)                                                                             \
    X(fillInPatientDetails)                                                                                  \
    X(positionIriscopeRightEye)                                                                              \
    X(repeatForLeftEye)                                                                                      \
    X(appAnalyzesPiRatio)                                                                                    \
    X(saveAsPdfTxtJson)                                                                                      \
    X(bestResultsLightingDistance)                                                                           \
    X(protocolFeatures)                                                                                      \
    X(mapsToOrganZones)                                                                                      \
    X(comparesOdVsOs)                                                                                        \
    X(analyzesRatioFormShifts)                                                                               \
    X(detectsOvalPatterns)                                                                                   \
    X(resNet18SecondaryMeasurements)                                                                         \
    X(mlEnhancement)                                                                                         \
    X(pupilFormAnalysis)                                                                                     \
    X(anwCollaretteAssessment)                                                                               \
    X(bilateralComparison)                                                                                   \
    X(exportAndReports)                                                                                      \
    X(shortcuts)                                                                                             \
    X(keyboardShortcuts)                                                                                     \
    X(captureImage)                                                                                          \
    X(savePdfReport)                                                                                         \
    X(openGalleryImage)                                                                                      \
    X(viewScanHistory)                                                                                       \
    X(toggleFullscreen)                                                                                      \
    X(goBackCancel)                                                                                          \
    X(zoomInOut)                                                                                             \
    X(resetZoom)                                                                                             \
    X(troubleshooting)                                                                                       \
    X(commonIssues)                                                                                          \
    X(cameraNotDetected)                                                                                     \
    X(checkUsbConnection)                                                                                    \
    X(tryDifferentUsbPort)                                                                                   \
    X(installDinoLiteDrivers)                                                                                \
    X(restartApplication)                                                                                    \
    X(pupilDetectionFails)                                                                                   \
    X(ensureAdequateLighting)                                                                                \
    X(centerPupilInFrame)                                                                                    \
    X(cleanIriscopeLens)                                                                                     \
    X(adjustFocusManually)                                                                                   \
    X(pdfExportFails)                                                                                        \
    X(checkFolderPermissions)                                                                                \
    X(closeOpenPdfFiles)                                                                                     \
    X(ensureDiskSpace)                                                                                       \
    X(tryTxtExportFirst)                                                                                     \
    X(contactSupport)                                                                                        \
    X(contactForAssistance)                                                                                  \
    X(versionNumber)                                                                                         \
    X(website)                                                                                               \
    X(privacy)                                                                                               \
    X(settings)                                                                                              \
    X(settingsSaved)                                                                                         \
    X(cameraIriscope)                                                                                        \
    X(cameraControls)                                                                                        \
    X(preferredCamera)                                                                                       \
    X(defaultZoom)                                                                                           \
    X(autoDetect)                                                                                            \
    X(autoDetectPupil)                                                                                       \
    X(showZoneOverlay)                                                                                       \
    X(showMlComparison)                                                                                      \
    X(autoSavePdf)                                                                                           \
    X(includeImages)                                                                                         \
    X(usbCamera)                                                                                             \
    X(enterPatientInformation)                                                                               \
    X(captureRightEyeOd)                                                                                     \
    X(captureLeftEyeOs)                                                                                      \
    X(reviewAnalysis)                                                                                        \
    X(analysis)                                                                                              \
    X(exportReport)                                                                                          \
    X(zoneAnalysis)                                                                                          \
    X(normalRange20To30)                                                                                     \
    X(pupilIrisRatioLabel)                                                                                   \
    X(cancel)                                                                                                \
    X(close)                                                                                                 \
    X(submit)                                                                                                \
    X(legalNoticeLine)                                                                                       \
    X(dinoLite)                                                                                              \
    X(onlineDocs)

// 93 messages: measures, statuses, forms and zones in results and reports.
#define ORAVEL_MESSAGES_RESULT_TERMS(X)                                                                      \
    X(pupilForm)                                                                                             \
    X(decentrationPattern)                                                                                   \
    X(findings)                                                                                              \
    X(autonomicNerveWreath)                                                                                  \
    X(tonicStateTitle)                                                                                       \
    X(anisocoriaLabel)                                                                                       \
    X(confidenceTitle)                                                                                       \
    X(gradeLabel)                                                                                            \
    X(statusLabel)                                                                                           \
    X(parameter)                                                                                             \
    X(diameter)                                                                                              \
    X(perimeter)                                                                                             \
    X(offset)                                                                                                \
    X(ratioLabel)                                                                                            \
    X(piRatioLabel)                                                                                          \
    X(ellipsenessLabel)                                                                                      \
    X(circularityLabel)                                                                                      \
    X(decentralizationLabel)                                                                                 \
    X(formTypeLabel)                                                                                         \
    X(anwRatioLabel)                                                                                         \
    X(protrusionsLabel)                                                                                      \
    X(flatteningsLabel)                                                                                      \
    X(zones)                                                                                                 \
    X(diff)                                                                                                  \
    X(measuredEstimated)                                                                                     \
    X(researchRange)                                                                                         \
    X(group)                                                                                                 \
    X(ageBasedResearchBaseline)                                                                              \
    X(captureDistanceMatch)                                                                                  \
    X(researchObservationConsultProfessional)                                                                \
    X(normalLabel)                                                                                           \
    X(abnormal)                                                                                              \
    X(elevated)                                                                                              \
    X(high)                                                                                                  \
    X(low)                                                                                                   \
    X(good)                                                                                                  \
    X(fair)                                                                                                  \
    X(moderateLabel)                                                                                         \
    X(dilated)                                                                                               \
    X(constricted)                                                                                           \
    X(miosis)                                                                                                \
    X(mydriasis)                                                                                             \
    X(centeredLabel)                                                                                         \
    X(centeredNormal)                                                                                        \
    X(shiftDetected)                                                                                         \
    X(constrictionDetected)                                                                                  \
    X(asymmetry)                                                                                             \
    X(significantPupilSizeDifference)                                                                        \
    X(pupilSizeDifferenceDetected)                                                                           \
    X(sympathotonic)                                                                                         \
    X(parasympathotonic)                                                                                     \
    X(atonicLabel)                                                                                           \
    X(spasticLabel)                                                                                          \
    X(regularLabel)                                                                                          \
    X(drawnInLabel)                                                                                          \
    X(indentedLabel)                                                                                         \
    X(laceratedLabel)                                                                                        \
    X(circleNormal)                                                                                          \
    X(circular)                                                                                              \
    X(ovalLabel)                                                                                             \
    X(ovalVerticalLabel)                                                                                     \
    X(ovalHorizontalLabel)                                                                                   \
    X(ovalDiagonalLabel)                                                                                     \
    X(ellipseLabel)                                                                                          \
    X(elliptical)                                                                                            \
    X(leftObliqueEllipseLabel)                                                                               \
    X(unilateralEllipseLabel)                                                                                \
    X(ventralDivergingEllipseLabel)                                                                          \
    X(frontalDivergingEllipseLabel)                                                                          \
    X(chordLabel)                                                                                            \
    X(irregularLabel)                                                                                        \
    X(upperCentralLabel)                                                                                     \
    X(upperNasalLabel)                                                                                       \
    X(middleNasalLabel)                                                                                      \
    X(lowerNasalLabel)                                                                                       \
    X(lowerBasalLabel)                                                                                       \
    X(lowerTemporalLabel)                                                                                    \
    X(middleTemporalLabel)                                                                                   \
    X(upperTemporalLabel)                                                                                    \
    X(frontalDecentralization)                                                                               \
    X(basalDecentralization)                                                                                 \
    X(nasalDecentralization)                                                                                 \
    X(temporalDecentralization)                                                                              \
    X(upperNasalDecentralization)                                                                            \
    X(middleNasalDecentralization)                                                                           \
    X(lowerNasalDecentralization)                                                                            \
    X(upperTemporalDecentralization)                                                                         \
    X(middleTemporalDecentralization)                                                                        \
    X(lowerTemporalDecentralization)                                                                         \
    X(decentrationUpwards)                                                                                   \
    X(decentrationDownwards)                                                                                 \
    X(decentrationUpwardsInwards)                                                                            \
    X(decentrationUpwardsOutwards)

// 76 messages: sentences describing a finding.
#define ORAVEL_MESSAGES_FINDINGS(X)                                                                          \
    X(normalCircularPupilForm)                                                                               \
    X(mildOvalDeformationPattern)                                                                            \
    X(verticalOvalPattern)                                                                                   \
    X(horizontalOvalPattern)                                                                                 \
    X(diagonalOvalPattern)                                                                                   \
    X(ellipticalPupilPattern)                                                                                \
    X(leftObliqueEllipsePattern)                                                                             \
    X(unilateralEllipsePattern)                                                                              \
    X(ventralDivergingEllipsePattern)                                                                        \
    X(frontalDivergingEllipsePattern)                                                                        \
    X(chordLikeDeformationPattern)                                                                           \
    X(irregularFormPattern)                                                                                  \
    X(normalPupilPositioning)                                                                                \
    X(frontalPatternRight)                                                                                   \
    X(frontalPatternLeft)                                                                                    \
    X(basalPatternRight)                                                                                     \
    X(basalPatternLeft)                                                                                      \
    X(nasalPatternRight)                                                                                     \
    X(nasalPatternLeft)                                                                                      \
    X(temporalPattern)                                                                                       \
    X(upperNasalPatternRightHepatobiliary)                                                                   \
    X(upperNasalPatternRightCognitive)                                                                       \
    X(upperNasalPatternLeftSplenic)                                                                          \
    X(upperNasalPatternLeftCognitive)                                                                        \
    X(middleNasalPatternRight)                                                                               \
    X(middleNasalPatternLeft)                                                                                \
    X(lowerNasalPattern)                                                                                     \
    X(upperTemporalPattern)                                                                                  \
    X(upperTemporalPatternRight)                                                                             \
    X(upperTemporalPatternLeft)                                                                              \
    X(middleTemporalPatternRight)                                                                            \
    X(middleTemporalPatternLeft)                                                                             \
    X(lowerTemporalPatternRight)                                                                             \
    X(lowerTemporalPatternLeft)                                                                              \
    X(zonePatternUpperCentralMoodEnergy)                                                                     \
    X(zonePatternUpperCentralMoodNeurological)                                                               \
    X(zonePatternUpperNasalCognitiveCervicalReflexes)                                                        \
    X(zonePatternUpperNasalCognitiveCervicalZones)                                                           \
    X(zonePatternMiddleNasalOxygenRespiratory)                                                               \
    X(zonePatternMiddleNasalCardiacRespiratory)                                                              \
    X(zonePatternLowerNasalUrogenitalPelvic)                                                                 \
    X(zonePatternLowerNasalUrogenitalLumbosacral)                                                            \
    X(zonePatternLowerBasalRenalExtremity)                                                                   \
    X(zonePatternLowerBasalRenalEliminative)                                                                 \
    X(zonePatternLowerTemporalHepaticMetabolic)                                                              \
    X(zonePatternLowerTemporalCardiacSplenic)                                                                \
    X(zonePatternMiddleTemporalRespiratoryCardiac)                                                           \
    X(zonePatternMiddleTemporalPulmonaryCardiac)                                                             \
    X(zonePatternUpperTemporalCranialAuditory)                                                               \
    X(zonePatternUpperTemporalNeurovegetativeSpeech)                                                         \
    X(autonomicPatternVariationDetected)                                                                     \
    X(protrusionUpperCentralHyperarousal)                                                                    \
    X(protrusionUpperCentralPsychomotor)                                                                     \
    X(protrusionUpperNasalCognitiveVisual)                                                                   \
    X(protrusionMiddleNasalGastricPancreatic)                                                                \
    X(protrusionMiddleNasalAnxietyCardiac)                                                                   \
    X(protrusionLowerNasalUrogenital)                                                                        \
    X(protrusionLowerNasalLumbosacral)                                                                       \
    X(protrusionLowerBasalRenalPelvic)                                                                       \
    X(protrusionLowerBasalPelvicRenal)                                                                       \
    X(protrusionLowerTemporalHepatobiliaryMetabolic)                                                         \
    X(protrusionLowerTemporalSplenicCardiac)                                                                 \
    X(protrusionMiddleTemporalCardiacRespiratory)                                                            \
    X(protrusionMiddleTemporalPulmonaryCardiac)                                                              \
    X(protrusionUpperTemporalCranialAuditory)                                                                \
    X(protrusionUpperTemporalNeurovegetative)                                                                \
    X(sympatheticHyperactivityDetected)                                                                      \
    X(liminalSensitivityDecreased)                                                                           \
    X(liminalSensitivityIncreased)                                                                           \
    X(functionalFrustration)                                                                                 \
    X(overloadsLeftVentricle)                                                                                \
    X(frontalZoneConstricted)                                                                                \
    X(basalZoneConstricted)                                                                                  \
    X(frontalBasalZonesConstricted)                                                                          \
    X(anwAsymmetryDetected)                                                                                  \
    X(anwSymmetryNormal)

// 126 messages: capture, analysis, history and export screens.
#define ORAVEL_MESSAGES_SCREENS(X)                                                                           \
    X(enterPersonDetails)                                                                                    \
    X(personInformation)                                                                                     \
    X(fullName)                                                                                              \
    X(enterPersonName)                                                                                       \
    X(nameIsRequired)                                                                                        \
    X(ageYears)                                                                                              \
    X(enterAge)                                                                                              \
    X(ageIsRequired)                                                                                         \
    X(enterValidNumber)                                                                                      \
    X(enterValidAge)                                                                                         \
    X(ageImportantForPupilSize)                                                                              \
    X(sexLabel)                                                                                              \
    X(maleLabel)                                                                                             \
    X(femaleLabel)                                                                                           \
    X(mainComplaintsOptional)                                                                                \
    X(complaintsExamplesHint)                                                                                \
    X(infoIncludedInReport)                                                                                  \
    X(continueToCapture)                                                                                     \
    X(iriscopeExternal)                                                                                      \
    X(selectCameraMode)                                                                                      \
    X(useConnectedUsbCamera)                                                                                 \
    X(loadFromGallery)                                                                                       \
    X(selectEyeImageFromDevice)                                                                              \
    X(loadRightThenLeft)                                                                                     \
    X(loadRightEyeImage)                                                                                     \
    X(loadLeftEyeImage)                                                                                      \
    X(bothEyes)                                                                                              \
    X(rightEyeSavedSelectLeft)                                                                               \
    X(selectRightEyeFirst)                                                                                   \
    X(cancelledNoRightEye)                                                                                   \
    X(cancelledNoLeftEye)                                                                                    \
    X(errorLoadingImages)                                                                                    \
    X(detectedCameras)                                                                                       \
    X(refresh)                                                                                               \
    X(externalCamera)                                                                                        \
    X(cameraWithNumber)                                                                                      \
    X(noExternalCameraDetected)                                                                              \
    X(rightEyePhoto)                                                                                         \
    X(detected)                                                                                              \
    X(rightEyeOd)                                                                                            \
    X(leftEyeOs)                                                                                             \
    X(usbIriscopeMode)                                                                                       \
    X(step1Of2)                                                                                              \
    X(step2Of2)                                                                                              \
    X(nowTakingLeftEye)                                                                                      \
    X(takeRightEyePhoto)                                                                                     \
    X(takeLeftEyePhoto)                                                                                      \
    X(useSameDistanceAndLighting)                                                                            \
    X(leftEyePhoto)                                                                                          \
    X(continueToLeftEye)                                                                                     \
    X(retakeRightEye)                                                                                        \
    X(retakeOd)                                                                                              \
    X(retakeOs)                                                                                              \
    X(captured)                                                                                              \
    X(bothEyesCaptured)                                                                                      \
    X(analyzeBothEyes)                                                                                       \
    X(rightEyePhotoMissing)                                                                                  \
    X(patientInfoMissing)                                                                                    \
    X(patientInfoMissingRestart)                                                                             \
    X(exitApp)                                                                                               \
    X(years)                                                                                                 \
    X(forClinicalUse)                                                                                        \
    X(importantInformation)                                                                                  \
    X(noMedicalDiagnosis)                                                                                    \
    X(imageRatio4To3Standard)                                                                                \
    X(startingWithRightEye)                                                                                  \
    X(centerYourEye)                                                                                         \
    X(eyeWideOpenPictureClear)                                                                               \
    X(keepCameraDistance)                                                                                    \
    X(tipsForBestResults)                                                                                    \
    X(followGuidelinesImageQuality)                                                                          \
    X(avoidReflections)                                                                                      \
    X(reduceReflectionsHint)                                                                                 \
    X(lightingPosition)                                                                                      \
    X(positionLightSource)                                                                                   \
    X(cameraDistance)                                                                                        \
    X(ensureEntireEyeInFrame)                                                                                \
    X(cropProperly)                                                                                          \
    X(cropImageHint)                                                                                         \
    X(researchDisclaimerFull)                                                                                \
    X(researchEducationalToolOnly)                                                                           \
    X(mainComplaintsLabel)                                                                                   \
    X(retake)                                                                                                \
    X(retakePhotos)                                                                                          \
    X(invalidEyeImage)                                                                                       \
    X(personLabel)                                                                                           \
    X(validatingRightEye)                                                                                    \
    X(validatingLeftEye)                                                                                     \
    X(analyzingRightEye)                                                                                     \
    X(analyzingLeftEye)                                                                                      \
    X(comparingPupils)                                                                                       \
    X(analysisFailed)                                                                                        \
    X(savePdf)                                                                                               \
    X(pupilAnalysis)                                                                                         \
    X(json)                                                                                                  \
    X(txt)                                                                                                   \
    X(os)                                                                                                    \
    X(od)                                                                                                    \
    X(viewResults)                                                                                           \
    X(originalEyeImagesNotFound)                                                                             \
    X(savedResultsCannotBeShown)                                                                             \
    X(scanHistory)                                                                                           \
    X(searchByNameOrComplaints)                                                                              \
    X(noScansYet)                                                                                            \
    X(completedScansAppearHere)                                                                              \
    X(totalScans)                                                                                            \
    X(patients)                                                                                              \
    X(thisWeek)                                                                                              \
    X(deleteScanTitle)                                                                                       \
    X(deleteScanQuestion)                                                                                    \
    X(deleteLabel)                                                                                           \
    X(scanDeleted)                                                                                           \
    X(scanNoLongerInHistory)                                                                                 \
    X(unreadableScans)                                                                                       \
    X(historyReadOnly)                                                                                       \
    X(historyCannotBeRead)                                                                                   \
    X(historyNeedsWritableFolder)                                                                            \
    X(dateLabel)                                                                                             \
    X(eye)                                                                                                   \
    X(jsonSaved)                                                                                             \
    X(txtSaved)                                                                                              \
    X(failed)                                                                                                \
    X(open)                                                                                                  \
    X(pdfSaved)                                                                                              \
    X(pdfFailed)                                                                                             \
    X(pdfCharactersLeftOut)                                                                                  \
    X(unknown)                                                                                               \
    X(usb)

// 17 messages: the names screen readers give controls that show an icon or a number only, and
// what they say of a field that must be filled in.
#define ORAVEL_MESSAGES_CONTROL_NAMES(X)                                                                     \
    X(languageButton)                                                                                        \
    X(reportsFolderButton)                                                                                   \
    X(cameraSettingsButton)                                                                                  \
    X(helpButton)                                                                                            \
    X(aboutButton)                                                                                           \
    X(minimizeWindow)                                                                                        \
    X(maximizeWindow)                                                                                        \
    X(closeButton)                                                                                           \
    X(backButton)                                                                                            \
    X(exitButton)                                                                                            \
    X(connectedCameras)                                                                                      \
    X(analysisResults)                                                                                       \
    X(clearSearch)                                                                                           \
    X(switchCameraButton)                                                                                    \
    X(soundButton)                                                                                           \
    X(zoomLevel)                                                                                             \
    X(requiredField)

// All 411 keys, in catalogue order.
#define ORAVEL_MESSAGES(X)                                                                                   \
    ORAVEL_MESSAGES_SHELL(X)                                                                                 \
    ORAVEL_MESSAGES_RESULT_TERMS(X)                                                                          \
    ORAVEL_MESSAGES_FINDINGS(X)                                                                              \
    ORAVEL_MESSAGES_SCREENS(X)                                                                               \
    ORAVEL_MESSAGES_CONTROL_NAMES(X)

// The fourteen messages that take arguments, with their argument count. Every other key expands
// ORAVEL_L10N_ARGUMENT_COUNT to 0; this lets the X-macro users tell the two kinds apart without a
// second key list.
#define ORAVEL_L10N_ARGS_failed ~, 1
// analysisFailed counts 1, so ORAVEL_L10N_DEFINE and ORAVEL_L10N_DECLARE pick their empty _1
// forms. The hand-written analysisFailed(const QString&) is then its only accessor, and its error
// text fills {0}. The "~" only fills the first slot, which ORAVEL_L10N_SECOND throws away, so it
// never reaches any expansion result; the number after the comma is the value that comes out.
#define ORAVEL_L10N_ARGS_analysisFailed ~, 1
// The 1 lands in detail::kArgumentCounts at pdfFailed's index, which is what
// argumentCount(MessageKey::pdfFailed) returns. It matches the single error string that
// pdfFailed(error) hands to format() in a one-element list.
#define ORAVEL_L10N_ARGS_pdfFailed ~, 1
// pdfCharactersLeftOut takes its one argument as a QString of characters. fillPlaceholders inserts
// it without rereading it, so a brace or a "{0}" among those characters shows in the message as it
// is rather than being replaced.
#define ORAVEL_L10N_ARGS_pdfCharactersLeftOut ~, 1
// The macro name must be ORAVEL_L10N_ARGS_ followed by the key exactly as spelled in the list. A
// name that differs by one letter would leave errorLoadingImages counted 0 and give it a generated
// zero-argument accessor beside the hand-written one. It would also lower the number of keys with
// arguments to 13, which the static_assert below rejects.
#define ORAVEL_L10N_ARGS_errorLoadingImages ~, 1
// jsonSaved's single argument is the saved path. Because format() receives it in a QStringList and
// converts it to UTF-8 for fillPlaceholders and back, a path with non-ASCII folder names passes
// through as UTF-8 both ways.
#define ORAVEL_L10N_ARGS_jsonSaved ~, 1
// txtSaved has its own one-argument define, independent of jsonSaved's. Changing one template's
// arity means changing its define together with its declaration, its hand-written body and its
// entry in each language table.
#define ORAVEL_L10N_ARGS_txtSaved ~, 1
// personLabel takes the person's name as {0}. Being a one-argument key, it gets no generated
// personLabel() overload, so a call site cannot leave the name out.
#define ORAVEL_L10N_ARGS_personLabel ~, 1
// group sits in the result-term list, not the screen list. A probe define works for a key in any
// of the five sublists, because the probe looks only at the key's spelling.
#define ORAVEL_L10N_ARGS_group ~, 1
// cameraWithNumber counts 1 although its operation takes an int.
// AppLocalizations::cameraWithNumber turns the number into one QString before format() sees it, so
// the count is the number of strings passed, not the parameter's type.
#define ORAVEL_L10N_ARGS_cameraWithNumber ~, 1
// versionNumber is the only key with an argument in the shell list. The version text it receives
// fills {0} without any change, and the generated accessors for the other shell keys are
// unaffected.
#define ORAVEL_L10N_ARGS_versionNumber ~, 1
// unreadableScans receives its count already as a QString, so whatever digits or grouping the
// caller produced appear as they are. Nothing on this path formats the number.
#define ORAVEL_L10N_ARGS_unreadableScans ~, 1
// historyNeedsWritableFolder fills {0} with the folder. If a template also names {1}, that
// placeholder stays in the text, because format() passes only one argument.
#define ORAVEL_L10N_ARGS_historyNeedsWritableFolder ~, 1
// deleteScanQuestion is the only key counted 2, with the name as {0} and the date as {1}. A count
// of 3 would make ORAVEL_L10N_CAT form ORAVEL_L10N_DEFINE_3 and ORAVEL_L10N_DECLARE_3, which are
// not defined, so the expansion would not compile until those forms exist. fillPlaceholders reads
// one digit only, which limits any message to ten arguments.
#define ORAVEL_L10N_ARGS_deleteScanQuestion ~, 2

// Returns its second argument and drops the first and the rest. A probe define expands to "~, 1",
// so the second argument is the count. A single undefined name gives the 0 that ORAVEL_L10N_PROBE
// appends. The trailing "~" appended by ORAVEL_L10N_PROBE keeps the "..." part non-empty in both
// cases.
#define ORAVEL_L10N_SECOND(a, b, ...) b
// Appends "0, ~" to whatever the probe name expanded to and takes the second item. For txtSaved,
// the argument becomes "~, 1" before substitution, giving SECOND(~, 1, 0, ~) and so 1. For
// viewHistory, ORAVEL_L10N_ARGS_viewHistory is not a macro, giving
// SECOND(ORAVEL_L10N_ARGS_viewHistory, 0, ~) and so 0.
#define ORAVEL_L10N_PROBE(...) ORAVEL_L10N_SECOND(__VA_ARGS__, 0, ~)
// Pastes the key onto ORAVEL_L10N_ARGS_ to form the probe name, so the key must be a single
// identifier. The extra ORAVEL_L10N_PROBE step matters because a macro's argument is fully
// expanded before substitution. Without it, ORAVEL_L10N_SECOND would split its arguments before
// the pasted name turned into "~, 1", and every key would count 0.
#define ORAVEL_L10N_ARGUMENT_COUNT(key) ORAVEL_L10N_PROBE(ORAVEL_L10N_ARGS_##key)
// Pastes its operands exactly as given; an operand that is itself a macro call would be glued on
// unexpanded.
#define ORAVEL_L10N_CAT_(a, b) a##b
// Expands both arguments first and then pastes. So ORAVEL_L10N_CAT(ORAVEL_L10N_DEFINE_,
// ORAVEL_L10N_ARGUMENT_COUNT(txtSaved)) becomes ORAVEL_L10N_CAT_(ORAVEL_L10N_DEFINE_, 1) and then
// ORAVEL_L10N_DEFINE_1. Pasting directly would join ORAVEL_L10N_DEFINE_ with the name
// ORAVEL_L10N_ARGUMENT_COUNT and produce the wrong macro name.
#define ORAVEL_L10N_CAT(a, b) ORAVEL_L10N_CAT_(a, b)

namespace oravel::l10n {

// Enumerators are declared in list order starting at 0. Each key's value is therefore its position
// in ORAVEL_MESSAGES, its position in kMessageKeyNames and kArgumentCounts, and the index text()
// uses in a language table. Reordering the list moves all of them together. Count follows the last
// key and so equals the number of keys.
enum class MessageKey {
// Each key becomes one enumerator followed by a comma, leaving the list ready for Count. A key
// listed twice would be a redeclared enumerator and stop compilation, so every key is unique.
#define ORAVEL_L10N_ENUMERATOR(key) key,
    // Expanding the full ORAVEL_MESSAGES, not a sublist, keeps the enumerator order equal to the
    // order in which the name and count arrays below are filled.
    ORAVEL_MESSAGES(ORAVEL_L10N_ENUMERATOR)
#undef ORAVEL_L10N_ENUMERATOR
        Count
};

// The number of keys, taken from Count. It sizes both detail arrays and bounds every index check,
// and the static_assert below pins it so that adding or removing a key is noticed.
constexpr std::size_t kMessageCount = static_cast<std::size_t>(MessageKey::Count);

// A plain conversion with no check. MessageKey::Count gives kMessageCount, and a value cast in
// from outside the range gives whatever number it carries. That is why text(), messageKeyName()
// and argumentCount() compare the index with kMessageCount before indexing.
constexpr std::size_t messageIndex(MessageKey key) {
    // The enumerators run from 0 to kMessageCount, all non-negative, so the cast to std::size_t
    // keeps each value unchanged.
    return static_cast<std::size_t>(key);
}

namespace detail {
// Each entry is the key stringized by #key, so index 1 holds "viewHistory", the spelling used in
// code. The array is sized by kMessageCount and filled from the same list as the enumeration, so
// entry i names enumerator i. Each view refers to a string literal and stays valid for the whole
// program.
inline constexpr std::array<std::string_view, kMessageCount> kMessageKeyNames = {
#define ORAVEL_L10N_NAME(key) std::string_view(#key),
    ORAVEL_MESSAGES(ORAVEL_L10N_NAME)
#undef ORAVEL_L10N_NAME
};
// Holds ORAVEL_L10N_ARGUMENT_COUNT for each key in enumeration order. The entry is 0 for most
// keys, 1 for the thirteen single-argument keys and 2 at deleteScanQuestion's index.
inline constexpr std::array<int, kMessageCount> kArgumentCounts = {
#define ORAVEL_L10N_COUNT(key) ORAVEL_L10N_ARGUMENT_COUNT(key),
    ORAVEL_MESSAGES(ORAVEL_L10N_COUNT)
#undef ORAVEL_L10N_COUNT
};
} // namespace detail

// The key as written in code ("deleteScanQuestion"); empty for MessageKey::Count.
constexpr std::string_view messageKeyName(MessageKey key) {
    // An index at or beyond kMessageCount gives an empty view instead of reading past the array.
    // Any other index returns the stored literal, which the caller may keep without copying.
    return messageIndex(key) < kMessageCount ? detail::kMessageKeyNames[messageIndex(key)]
                                             : std::string_view();
}

// The inverse of messageKeyName: parseMessageKey(messageKeyName(k)) gives k for every listed key.
// The match is exact and case-sensitive, so "DeleteScanQuestion" and "Count" give std::nullopt.
// Because keys are unique, the first match is the only one. It can run in a constant expression.
constexpr std::optional<MessageKey> parseMessageKey(std::string_view name) {
    // A linear scan over all kMessageCount names, so a call costs up to that many string
    // comparisons.
    for (std::size_t i = 0; i < kMessageCount; ++i)
        if (detail::kMessageKeyNames[i] == name)
            return static_cast<MessageKey>(i);
    // Reached for any text that is not one of the key spellings.
    return std::nullopt;
}

// 0 for a constant text, otherwise how many "{0}", "{1}" placeholders its template carries.
constexpr int argumentCount(MessageKey key) {
    // Uses the same bound as messageKeyName, so out-of-range values count 0 and read as constant
    // texts. A listed key returns the count from its probe define, for example 2 for
    // deleteScanQuestion and 1 for txtSaved.
    return messageIndex(key) < kMessageCount ? detail::kArgumentCounts[messageIndex(key)] : 0;
}

// Every key in enumeration order, up to but not including Count, for code that walks all messages
// through format() or messageKeyName(). Being constexpr, it can be evaluated at compile time.
constexpr std::array<MessageKey, kMessageCount> allMessageKeys() {
    // The empty braces value-initialize every element, so each one is set before the loop
    // overwrites it.
    std::array<MessageKey, kMessageCount> keys{};
    // Each index below kMessageCount is the value of exactly one enumerator, so the cast yields
    // every key once.
    for (std::size_t i = 0; i < kMessageCount; ++i)
        keys[i] = static_cast<MessageKey>(i);
    // Returned by value, so each caller gets its own array to iterate or keep.
    return keys;
}

// Pins the list length. Adding or removing a key fails to compile here until this number is
// changed to match.
static_assert(kMessageCount == 411);
// Counts the keys with a nonzero entry in kArgumentCounts and requires 14, the number of
// ORAVEL_L10N_ARGS_ defines. A probe define whose name matches no listed key is never expanded, so
// the real key stays at 0 and the total falls to 13. A new probe define added without raising the
// 14 fails the same way.
static_assert(
    [] {
        // Counts keys, not arguments.
        int withArguments = 0;
        // A range-for over the constexpr array inside an immediately invoked lambda, so the
        // compiler does the counting.
        for (const int count : detail::kArgumentCounts)
            withArguments += count > 0 ? 1 : 0;
        // Compares the number of keys with 14, not the sum of the counts, so deleteScanQuestion's
        // 2 counts once.
        return withArguments == 14;
    }(),
    "an argument probe names a key that is not in the list");

} // namespace oravel::l10n
