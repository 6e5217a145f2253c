/*
 * Throws the status as an exception, so destructors run meanwhile.
 */
#include "control/ending.h"

namespace povvesk {

void end_program(int status) {
  throw program_exit{status};
}

}  // namespace povvesk
