#include "library/library.h"

#include <gtest/gtest.h>

#include "platform/testing/rig.h"

namespace pos {
namespace {

TEST(Library, RegistersEveryRoutineOfItsSubsystemsByName) {
  testing::Rig rig;
  registerLibrary(*rig.rt);
  for (const char* name :
       {// Windows, boxes and messages.
        "WOPEN", "WCLOSE", "WCLOSE1", "MESS", "SAYSPREAD", "SOUND", "BELL", "CLEARSLOW", "WSELECT",
        "SETKXLAT", "CSETREF", "SHOWTIME", "WMODE", "WBOARD", "WSETSHADOW", "WBOX", "KOTAK1", "KOTAK2",
        "KOTAK", "T_BOX", "T_BTITLE", "OW", "OK", "WAITING", "FINISH",
        "BKLYR", "TTPLYR", "POROS", "POROS1", "TURUN", "PBBA", "SLRM", "AP", "SOWE",
        // Table access and locking.
        "NET_USE", "KUNCI", "REC_LOCK", "FIL_LOCK", "ADD_REC", "CREA_NTX", "FOWARD", "BACK", "ERASER",
        // Dialogs, calculator and date utilities.
        "F_CALC", "P_CALC", "SYSDATE", "HARI", "SEEKHARI", "D2CHAR", "JAM", "RKEY", "LKEY",
        "ACCEPTAT", "CHAT", "DELETEFILE",
        // Lookups and unit conversion.
        "SEEKARE", "SEEKTYP", "SEEKSLM", "SEEKSKU", "SEEKSELL", "SEEKCOST1", "SEEKGRP", "SEEKSIZE",
        "SEEKCUS", "SEEKCUSD", "SEEKCUSG", "SEEKCUSAL", "SEEKVEN", "SEEKBNK", "SEEKLOK", "SEEKACC",
        "SEEKSTK", "SEEKSTKT", "SEEKSTKG", "SEEKSTKR", "F_SUBSEEK", "K2P", "CBP", "CP", "CLP",
        "SEEKCBP", "CARIPCS",
        // Price list, stock screens, help and printing.
        "DAFHRG", "F121CEK", "AFTERDAK", "HELPPRIN", "HELPSTK", "EJEK", "BARCODE",
        // Big-letter banner: the renderers and a glyph routine of each font.
        "ALFABET", "ALFABET1", "_3", "_99"}) {
    EXPECT_TRUE(rig.rt->hasRoutine(name)) << name;
  }
}

}  // namespace
}  // namespace pos
