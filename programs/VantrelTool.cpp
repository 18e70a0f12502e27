/*
 * Hands the command line to ProgramBody; its run result becomes the exit code.
 */
#include "shell/ProgramBody.h"

int main(int argc, char **argv)
{
    ProgramBody body;
    return body.run(argc, argv);
}
