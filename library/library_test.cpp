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
        "SETKXLAT", "CSETREF", "SHOWTIME", "WMODE", "WBOARD", "WSETSHADOW", "WBOX",
        // Table access and locking.
        "NET_USE", "KUNCI", "REC_LOCK", "FIL_LOCK", "ADD_REC",
        // Lookups and unit conversion.
        "SEEKARE", "SEEKTYP", "SEEKSLM", "SEEKSKU", "SEEKSELL", "SEEKCOST1", "SEEKGRP", "SEEKSIZE",
        "SEEKCUS", "SEEKCUSD", "SEEKCUSG", "SEEKCUSAL", "SEEKVEN", "SEEKBNK", "SEEKLOK", "SEEKACC",
        "SEEKSTK", "SEEKSTKT", "SEEKSTKG", "SEEKSTKR", "F_SUBSEEK", "K2P", "CBP", "CP", "CLP",
        "SEEKCBP"}) {
    EXPECT_TRUE(rig.rt->hasRoutine(name)) << name;
  }
}

}  // namespace
}  // namespace pos
