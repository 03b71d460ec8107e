#include "preferences/BackupService.h"

BackupService& BackupService::shared() {
    static BackupService service;
    return service;
}
