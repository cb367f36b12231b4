/* Declares Up(), which low.cpp calls from the library below. */
int Up();
