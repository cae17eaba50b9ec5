#include "app/entry.h"

int TavoMain(int, char**, Platform&) {
    return 0;
}
