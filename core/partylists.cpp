/*
 * Defines the two process-wide party lists, both empty at program start.
 */
#include "partylists.h"

Tkjlistarr PayerList;
Tkjlistarr PayeeList;
