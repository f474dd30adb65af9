#pragma once

#include "frontend/LoginState.h"

// The receiver lookup of the program: status requests to one address and
// listening for status broadcasts on the local subnet.
const ReceiverLookup& networkReceiverLookup();
