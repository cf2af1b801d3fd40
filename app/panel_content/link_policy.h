#pragma once
// Which links the client hands to the system's opener.
