#pragma once

// The engine's shared vocabulary, first group: parts and extensions of file
// names. Every file that takes any group of the shared constants takes this
// one first. The constants have internal linkage: each source file builds its
// own copies during its static initialisation, before anything else it
// initialises, so they are ready for its own static objects.

#include <string>

static const std::string kKTAVRecordingFilePrefix = "Recording_";
static const std::string kKTAVSubtrackFilePrefix = "Subtrack_";
static const std::string kKTAVTidebankSubtrackFilePart = "_Tidebank_Subtrack_";
static const std::string kKTAVTidebankFilePart = "_Tidebank";
static const std::string kKTAVSourceCopyFilePart = "_SourceCopy";
static const std::string kKTAVMatchAllFilePattern = "*.*";
static const std::string kKTAVExtensionJSON = ".json";
static const std::string kKTAVExtensionTmp = ".tmp";
static const std::string kKTAVExtensionLog = ".log";
static const std::string kKTAVExtensionMP4 = ".mp4";
static const std::string kKTAVExtensionMPA = ".mpa";
static const std::string kKTAVExtensionMPV = ".mpv";
static const std::string kKTAVExtensionM4A = ".m4a";
static const std::string kKTAVExtensionM4V = ".m4v";
static const std::string kKTAVExtensionTS = ".ts";
static const std::string kKTAVExtensionPNG = ".png";
static const std::string kKTAVExtensionJPG = ".jpg";
static const std::string kKTAVExtensionJPEG = ".jpeg";
static const std::string kKTAVExtensionGIF = ".gif";
static const std::string kKTAVExtensionFCPXML = ".fcpxml";
static const std::string kKTAVExtensionAAF = ".aaf";
// Written beside the decoder type in the settings and reported by sources.
static const std::string kKTAVVideoDecoderTypeDescription =
    "KTAVVideoDecoderType { Unknown, MainConcept, Intel, NVIDIA, AMD, LAV }";
