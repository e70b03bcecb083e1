// The application kernel's services, one header per family.
#pragma once

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_table.h"
