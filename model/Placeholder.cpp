// A function that takes nothing and always returns 0.
int tarvikPlaceholder1();int tarvikPlaceholder1(){return 0;}
