/*
 * Runs the application with its built-in deployment and returns the exit status.
 */
#include "hosts/run_app.h"

int main(int argc, char** argv) {
  return dorsk::hosts::run_app(dorsk::built_in_deployment(), argc, argv);
}
