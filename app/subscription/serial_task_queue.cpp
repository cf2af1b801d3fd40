#include "subscription/serial_task_queue.h"

namespace vusk {

SerialTaskQueue& deviceStoreQueue() {
  static SerialTaskQueue queue;
  return queue;
}

}  // namespace vusk
