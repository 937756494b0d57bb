#include "model/ResultValue.h"

// ResultValue is plain data; everything lives in the header.
