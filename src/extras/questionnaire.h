// The questionnaire input of a poll file: the "~?" command of a display file
// hands over here to read the caller's answer lines into the response file.
#pragma once

#include <string_view>

namespace core { struct Board; }

namespace extras {

// Reads `lines` answer lines from the caller for the questionnaire `name`
// (a ".pol" file) and stores them with its response file.
void QuestionnaireInput(core::Board& board, std::string_view name, int lines);

}  // namespace extras
