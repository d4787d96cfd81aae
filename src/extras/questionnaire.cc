#include "extras/questionnaire.h"

namespace extras {

// The polls have not joined the board yet: a questionnaire asks nothing.
void QuestionnaireInput(core::Board& board, std::string_view name, int lines) {}

}  // namespace extras
