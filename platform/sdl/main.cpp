#include "app/entry.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    Platform platform;
    return TavoMain(argc, argv, platform);
}
