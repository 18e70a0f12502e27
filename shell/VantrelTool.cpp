#include "shell/uProgramBody.h"

int main(int argc, char **argv)
{
    return RunVantrelTool(argc, argv);
}
