// The `orvek` program: the kernel with its frame window and the installed documents.
#include "platform/appkrn/appkrn_host.h"

int main(int argc, char** argv) { return appkrn::RunProgram(argc, argv); }
