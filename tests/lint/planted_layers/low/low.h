/* Declares Low(), which returns one less than Up(), so 1. */
int Low();
