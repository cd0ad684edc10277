#include "rt/program.h"
#include "shell/huebench_form.h"

int main() { rt::Start(shell::frmHuebench); }
