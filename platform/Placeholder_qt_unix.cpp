// A function that takes nothing and always returns 0.
int tarvikPlaceholder3();int tarvikPlaceholder3(){return 0;}
