#pragma once
// Golden folders of the three foreign catalogues, written by the tests: a DOS
// drive C: copied to ROOT/dos, whose names on disk differ in letter case from
// those the catalogues give (DOS wrote capitals):
//
//   ROOT/dos/Games/Spectrum/JetPac.tap, aticatac.z80, Micro.mdr
//   ROOT/dos/Games/Empty/
//   ROOT/dos/SGD/SGD.INI, GAMES.DAT            (S.G.D.)
//   ROOT/dos/SPECBASE/SPECBASE.DBF, .DBT       (SpecBase, dBase III with memos)
//   ROOT/dos/WARAJEVO/SOFTWARE.DBF, .DBT, ADDITION.DBF (Warajevo)
//
// Every catalogue names Jet Pac and Atic Atac (present) and games that are
// missing. Each maker returns the source folder.

#include <string>

struct GoldenDrive {
    std::string root;  // ROOT/dos: what drive C: stands for
    std::string games; // ROOT/dos/Games/Spectrum
    std::string empty; // ROOT/dos/Games/Empty
};

GoldenDrive makeGoldenDrive(const std::string& root);

// GAMEDIR=C:\GAMES\SPECTRUM\; lines: Jet Pac, Atic Atac, Missing (MISSING.TAP).
std::string makeSgdFolder(const std::string& root, bool withGameDir = true);

// Records: Jet Pac (MACHINE " tmx ", SIZE "12 345", REMARKS memo), Atic Atac
// (MACHINE "ZX81", PATH without trailing "\"), Missing (in C:\GAMES\EMPTY\),
// a deleted record; the extra integer field RATING.
std::string makeSpecBaseFolder(const std::string& root);

// software.dbf records: Jet Pac (T entry), Atic Atac (lower-case TRAKA, S
// entry), Micro (M entry with volume ID), Full path (O entry), Short (a
// 46-character entry), No entry; the extra integer field EXTRA.
std::string makeWarajevoFolder(const std::string& root, bool withAddition = true);
