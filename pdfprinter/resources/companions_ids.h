// Texts of the printer interface library: the names of the paper bins (qfx_ids.h includes this
// file; companions.rc holds the texts). A bin name has room for 23 characters.
#pragma once

#define IDS_BIN_UPPER 10020
#define IDS_BIN_MANUAL 10094
// The custom paper dialog: a name that a built-in paper has, the question before deleting, the
// name offered for a copy of a built-in paper (^1 its name).
#define IDS_PAPER_NAME_BUILTIN 10077
#define IDS_PAPER_DELETE_ASK 10078
#define IDS_PAPER_COPY_NAME 10079
// A resolution in the lists of the Metrics and Bitmaps pages (^1 dots per inch); the down-sampling
// check box's caption over its list, and alone with the one value (^1) it offers.
#define IDS_DPI_FORMAT 10062
#define IDS_DOWNSAMPLE 10501
#define IDS_DOWNSAMPLE_ONE 10502
// The Setup page: the delay's unit after 1 and after more, and the programs' type in the file
// dialog for the command.
#define IDS_DELAY_MINUTE 10528
#define IDS_DELAY_MINUTES 10529
#define IDS_PROGRAM_FILES 10613
// The spooler-side job writer: spool data of another job-file version (^1 the version it reads,
// ^2 the version found, ^3 the application title), and what stands for the found version when the
// settings prefix itself is not the kernel-mode driver's.
#define IDS_SPOOL_VERSION 10309
#define IDS_SPOOL_PREFIX_UNKNOWN 10273

#ifndef RC_INVOKED
// Every text number above, for the test that the library holds them all.
inline constexpr unsigned kCompanionsTextIds[] = {IDS_BIN_UPPER, IDS_BIN_MANUAL, IDS_PAPER_NAME_BUILTIN,
                                                  IDS_PAPER_DELETE_ASK, IDS_PAPER_COPY_NAME,
                                                  IDS_DPI_FORMAT, IDS_DOWNSAMPLE, IDS_DOWNSAMPLE_ONE,
                                                  IDS_DELAY_MINUTE, IDS_DELAY_MINUTES, IDS_PROGRAM_FILES,
                                                  IDS_SPOOL_VERSION, IDS_SPOOL_PREFIX_UNKNOWN};
#endif
