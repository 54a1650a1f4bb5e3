/*
 * Hands the process's arguments to runApp() and returns its exit code.
 */
#include "app/app.h"

int main(int argc, char** argv) { return td::app::runApp(argc, argv); }
