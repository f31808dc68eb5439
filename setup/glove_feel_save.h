// A glove's feel (its motion values or its finger map) saved for the glove it was begun for: under
// the feel file's lock the project file is read, and when that glove (its id, label, port and hand)
// is no longer in it nothing is saved, as a calibration does; a glove given the id later does not
// inherit the values.
//
// Threading: any thread (the files are read and written within the call).
#pragma once

#include <string>

#include "glove/data_glove.h"
#include "pointer/feel_store.h"
#include "pointer/finger_store.h"

namespace setup {

// SaveFeel for `began`; `check` is asked after the glove was found in the project file.
bool SaveGloveFeel(const DataGlove& began, const FeelChange& change, std::string& error,
                   const FeelCheck& check = {}, Feel* saved = nullptr);
// SaveFingers for `began`, the same way.
bool SaveGloveFingers(const DataGlove& began, const FingerChange& change, std::string& error,
                      const FingerCheck& check = {}, FingerMap* saved = nullptr);

}  // namespace setup
