/*
 * Runs a TProgramBody with the command line and returns its exit code.
 */
#include "shell/uProgramBody.h"

int main(int argc, char **argv)
{
    TProgramBody body;
    return body.Run(argc, argv);
}
