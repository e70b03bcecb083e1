// The one list of run-time and designer services that are placeholders for now.
#pragma once

#include "platform/win/exports.h"

struct FormPlaceholder {
  const char* name;     // null ends the list
  const char* failure;  // the value it answers
  FARPROC procedure;
};
const FormPlaceholder* FormPlaceholders();
