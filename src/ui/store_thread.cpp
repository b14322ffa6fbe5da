/*
 * Two pools of one thread each, made on first use and never deleted: tasks within a pool run one
 * after another, while the two pools can run side by side.
 */
#include "ui/store_thread.h"

QThreadPool& storeThreadPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1); // the one thread, and its connection, stay
        return made;
    }();
    return *pool;
}

QThreadPool& readAheadThreadPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

void waitForStoreThreads() {
    storeThreadPool().waitForDone();
    readAheadThreadPool().waitForDone();
}
